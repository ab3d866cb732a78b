// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/engineloader.h"
#include "engine/gnucdna.h"

#include <QObject>
#include <QTimer>
#include <functional>

class TOptions;

// The engine's life on the window's side: its creation, the client's name and preferences
// handed to it, its host caches read and saved in the Data folder, the shared folder read again
// after the library changed, and its release.
class EngineControl final : public QObject {
    Q_OBJECT
public:
    // The oldest engine version the program works with.
    static constexpr int RequiredEngineVersion = 1026;
    // How long a burst of library reloads must be over before the shares are read again.
    static constexpr int ShareRescanWait = 2000;

    EngineControl(QString appPath, TOptions& options, EngineFactory factory, QObject* parent);

    TGnucDNA& Engine() { return m_engine; }
    const TGnucDNA& Engine() const { return m_engine; }
    bool Ready() const { return m_engine.ready(); }
    // Creates the engine, has connectSinks connect the event sinks to it, then hands it the
    // client's name, the connection targets, the host caches and the preferences. False when
    // the engine is missing, broken or too old.
    bool Start(const std::function<void()>& connectSinks);
    void PushPreferences();
    // Saves the host caches and lets the engine go; nothing escapes from here.
    void Release();
    // The library was read from the music folder again: once the reloads stop, RescanShares.
    void LibraryReloaded();
    // Has the engine read the shared music folder again, when it shares it, so that files
    // copied in by hand are shared without the Control Panel's OK.
    void RescanShares();

private:
    QString dataFolder() const;

    QString m_appPath;
    TOptions& m_options;
    EngineFactory m_factory;
    TGnucDNA m_engine;
    QTimer m_shareRescan;
};
