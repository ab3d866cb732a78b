// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/desktopintegration.h"

#include "app/frmmain.h"
#include "library/framedia.h"
#include "platform/mediasession.h"

// Members are built in their declaration order, and m_notices takes m_notifier by reference, so it
// must come after it. Every callback captures the window by reference, so the window must outlive
// this object.
DesktopIntegration::DesktopIntegration(TfrmMain& window, const TOptions& options, const QDBusConnection& bus)
    : m_mpris(window.mediaView().Session(), [&window] { window.RestoreFromTray(); }),
      m_notifier(bus, [&window](const QString& summary,
                                const QString& body) { window.ShowTrayMessage(summary, body); }),
      m_notices(options, m_notifier, [&window] { return window.isActiveWindow(); },
                [&window](const QString& summary, const QString& body) { window.ShowNotice(summary, body); })
{
    // The player is put on the bus only after all three members exist.
    m_mpris.registerOn(bus);
    // The window's events are forwarded as they are; DesktopNotices decides whether each is shown.
    QObject::connect(&window, &TfrmMain::DownloadCompleted, &m_notices, &DesktopNotices::DownloadComplete);
    QObject::connect(&window, &TfrmMain::WishFound, &m_notices, &DesktopNotices::WishFound);
    QObject::connect(&window, &TfrmMain::ConnectingStarted, &m_notices, &DesktopNotices::ConnectingStarted);
    QObject::connect(&window, &TfrmMain::NetworkNodesChanged, &m_notices,
                     &DesktopNotices::NetworkNodesChanged);
    MediaSession& session = window.mediaView().Session();
    // trackReady carries no track, so the session's current track is read when it fires. With
    // m_notices as context, the connection ends with it.
    QObject::connect(&session, &MediaSession::trackReady, &m_notices,
                     [this, &session] { m_notices.NowPlaying(session.track()); });
}
