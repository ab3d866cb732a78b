// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "settings/p2poptions.h"

#include <QString>

// The user's settings for the whole program, kept in the per-user settings file.
//
// Loading sets each value to its default and then to the stored value when one exists; a
// stored value that is not of the value's kind (text where a number belongs) keeps the
// default. A store that cannot be read gives the defaults, and is then never saved over, so
// values that were not loaded are not replaced; a format error in the file costs only what
// cannot be read. Saving writes every value; a store that cannot be written is reported
// once on the error output and the settings stay in memory.
class TOptions final : public TP2POptions {
public:
    // appPath is the program's folder; the partials folder's default lies below it. musicFolder
    // is the downloads folder's default; empty for "My Music" in appPath.
    explicit TOptions(QString appPath, QString musicFolder = {});

    bool UpdateCaches = false;
    bool ShowLegalNotice = false;
    bool UseSearchHistory = false;
    bool ClearCompleted = false;
    // Besides the nine original values: tell the desktop about finished downloads and the
    // network's state.
    bool DesktopNotifications = false;
    // While the window is in the background, the song that starts playing is shown on the
    // desktop with its cover (when desktop notifications are on).
    bool NowPlayingNotifications = false;
    // Search results already in the music library are left out of the list.
    bool HideInLibrary = false;
    // Keep Searching sends each wish again at most once in this many seconds (an hour; tests
    // shorten it), and the whole wishlist at most one search in a twelfth of it.
    int32_t WishResendSeconds = 3600;

    // productKey names the store, as "Software\Tavrin"; the values lie in its "Options" group.
    void Load(const QString& productKey);
    void Save(const QString& productKey) const;

private:
    void reportUnwritable(const QString& where) const;

    QString m_appPath;
    QString m_musicFolder;
    // The store was read (or found empty) at loading, so a save replaces nothing unseen.
    bool m_loaded = false;
    mutable bool m_reported = false;
};
