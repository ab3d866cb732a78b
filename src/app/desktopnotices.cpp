// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/desktopnotices.h"

#include "platform/desktopnotifier.h"
#include "platform/mediasession.h"
#include "settings/options.h"

#include <QStringList>

DesktopNotices::DesktopNotices(const TOptions& options, DesktopNotifier& notifier,
                               std::function<bool()> windowActive, InWindow inWindow, QObject* parent)
    : QObject(parent), m_options(options), m_notifier(notifier), m_windowActive(std::move(windowActive)),
      m_inWindow(std::move(inWindow))
{
    // Single-shot: one notice per connect, 60 seconds after ConnectingStarted unless a node stops
    // it first.
    tmrConnect.setInterval(ConnectTimeout);
    tmrConnect.setSingleShot(true);
    connect(&tmrConnect, &QTimer::timeout, this, &DesktopNotices::tmrConnectTimer);
}

void DesktopNotices::tell(const QString& summary, const QString& body)
{
    // Every notice except WishFound and NowPlaying goes through this check; with notifications off
    // they are dropped.
    if (m_options.DesktopNotifications)
        m_notifier.notify(summary, body);
}

void DesktopNotices::DownloadComplete(const QString& fileName)
{
    tell(tr("Download Complete"), fileName);
}

void DesktopNotices::WishFound(const QString& summary, const QString& body)
{
    // With notifications off, a find goes to the window instead. It is dropped only when no
    // inWindow callback was given.
    if (m_options.DesktopNotifications)
        m_notifier.notify(summary, body);
    else if (m_inWindow)
        m_inWindow(summary, body);
}

void DesktopNotices::ConnectingStarted()
{
    // Resetting the state lets the next first node tell "Connected" again.
    m_connected = false;
    tmrConnect.start();
}

void DesktopNotices::NetworkNodesChanged(int nodes, bool disconnecting)
{
    // Only changes of state are told. For example, 0 to 3 nodes tells Connected, 3 to 5 tells
    // nothing, and 5 to 0 tells Connection Lost unless the drop was asked for.
    if (nodes > 0 && !m_connected) {
        m_connected = true;
        tmrConnect.stop();
        tell(tr("Connected"), tr("Tavrin is connected to the Gnutella network."));
    } else if (nodes <= 0 && m_connected) {
        m_connected = false;
        // A drop the user asked for clears the state without a notice.
        if (!disconnecting)
            tell(tr("Connection Lost"), tr("Tavrin lost its connection to the Gnutella network."));
    }
}

void DesktopNotices::tmrConnectTimer()
{
    tmrConnect.stop();
    // Nothing restarts the timer here, so the notice comes at most once per connect.
    if (!m_connected)
        tell(tr("Not Connected"),
             tr("Tavrin could not connect to the Gnutella network yet; it keeps trying."));
}

void DesktopNotices::NowPlaying(const MediaTrack& track)
{
    // The window shows what plays; a message over it would only cover it.
    if (!m_options.DesktopNotifications || !m_options.NowPlayingNotifications || m_windowActive())
        return;
    QStringList about;
    // Empty parts are skipped. For example, "Artist - Album", just "Album" with no artist, or an
    // empty body when both are missing.
    for (const QString& part : {track.artist, track.album})
        if (!part.isEmpty())
            about << part;
    m_notifier.notify(track.title, about.join(QStringLiteral(" - ")), track.coverFile);
}
