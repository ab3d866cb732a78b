// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/enginecontrol.h"

#include "settings/options.h"

EngineControl::EngineControl(QString appPath, TOptions& options, EngineFactory factory, QObject* parent)
    : QObject(parent), m_appPath(std::move(appPath)), m_options(options), m_factory(std::move(factory))
{
    // Single-shot and restarted by each LibraryReloaded, so reloads 1 s apart end in one rescan 2
    // s after the last.
    m_shareRescan.setInterval(ShareRescanWait);
    m_shareRescan.setSingleShot(true);
    connect(&m_shareRescan, &QTimer::timeout, this, &EngineControl::RescanShares);
}

QString EngineControl::dataFolder() const
{
    return m_appPath + QStringLiteral("/Data");
}

bool EngineControl::Start(const std::function<void()>& connectSinks)
{
    // On failure nothing else is done: no sinks are connected and nothing is put.
    if (!m_engine.CreateEngine(m_factory, RequiredEngineVersion))
        return false;
    // The sinks are connected before the engine is handed anything.
    connectSinks();
    m_engine.Core->put(CoreMember::ClientName, QStringLiteral("Tavrin"));
    m_engine.Core->put(CoreMember::ClientVersion, QStringLiteral(TAVRIN_VERSION));
    m_engine.Core->put(CoreMember::VendorCode, QStringLiteral("TVRN"));
    // The connection targets are fixed here, 4 ultrapeers and 6 attempts at once, and are not
    // taken from the options.
    m_engine.Prefs->put(PrefsMember::TargetUltrapeers, 4);
    m_engine.Prefs->put(PrefsMember::ConcurrentAttempts, 6);
    m_engine.LoadHostCaches(dataFolder());
    // The user's preferences come last, after the client's name, the targets and the host caches.
    PushPreferences();
    return true;
}

void EngineControl::PushPreferences()
{
    m_engine.PushPreferences(m_options);
}

void EngineControl::Release()
{
    // Runs while the window is destroyed: nothing may escape from here.
    try {
        // The caches are saved only from a ready engine. Only AutomationError is caught; it is
        // logged, and the release below happens anyway.
        if (m_engine.ready())
            m_engine.SaveHostCaches(dataFolder());
    } catch (const AutomationError& error) {
        qWarning("Tavrin: the host caches were not saved: %s", error.what());
    }
    m_engine.ReleaseEngine();
}

void EngineControl::LibraryReloaded()
{
    // An engine not started yet reads the folder when it starts.
    if (m_engine.ready())
        m_shareRescan.start();
}

void EngineControl::RescanShares()
{
    // Nothing happens without a ready engine or while sharing is off. The folder shared is the
    // downloads path.
    if (!m_engine.ready() || !m_options.ShareMusicFolder)
        return;
    // The shared folder handed over again is read anew; only new or changed files are hashed.
    try {
        // The subfolder setting is handed over before the folder, so the new read uses the current
        // setting.
        m_engine.Prefs->put(PrefsMember::ShareSubfolders, m_options.IncludeSubfolders);
        m_engine.Prefs->put(PrefsMember::SharedFolder, m_options.DownloadsPath);
    } catch (const AutomationError& error) {
        qWarning("Tavrin: the shared folder was not read again: %s", error.what());
    }
}
