// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Where the program finds its engine and keeps the user's data (AppPath: Data, Covers, Lyrics
// and the default music and partials folders).
//
// A program folder with a Data folder in it (the build folder, or an unpacked copy) is a
// self-contained program: everything lies beside the executable, as when the installer laid
// out Data. Without one the program is installed under a prefix (<prefix>/bin/tavrin): then
// AppPath is $XDG_DATA_HOME/tavrin (~/.local/share/tavrin), made with its Data folder at the
// first start, and the engine library lies in the prefix's library folder.
//
// The music folder a new profile starts with: "My Music" in AppPath for a self-contained program;
// for an installed one the user's music folder (XDG_MUSIC_DIR, normally ~/Music), unless an
// earlier start already made "My Music" in AppPath, which then stays in use.
class InstallLayout final {
public:
    // programFolder is the executable's folder; engineFolder is where an installation keeps
    // the engine library, relative to programFolder.
    static InstallLayout Prepare(const QString& programFolder, const QString& engineFolder);

    bool Installed = false;
    QString AppPath;
    QString EngineLibrary;
    QString MusicFolder;
};
