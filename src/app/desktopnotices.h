// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

class DesktopNotifier;
struct MediaTrack;
class TOptions;

// Decides which of the program's events the desktop is told about, and in which words: a
// finished download, the network reached, lost or not reached, and the song that starts
// playing while the window is in the background. Nothing is told while the user has turned
// desktop notifications off.
class DesktopNotices final : public QObject {
    Q_OBJECT
public:
    // windowActive tells whether the user is looking at the program's window; inWindow shows a
    // message in the window itself.
    using InWindow = std::function<void(const QString& summary, const QString& body)>;
    DesktopNotices(const TOptions& options, DesktopNotifier& notifier, std::function<bool()> windowActive,
                   InWindow inWindow = {}, QObject* parent = nullptr);

    void DownloadComplete(const QString& fileName);
    // The wishlist found something: on the desktop, or in the window while desktop
    // notifications are off, so that a find is never missed.
    void WishFound(const QString& summary, const QString& body);
    // A connect began: the network counts as not reached until a node reports.
    void ConnectingStarted();
    // nodes is the number of connected nodes; disconnecting tells a drop the user asked for.
    void NetworkNodesChanged(int nodes, bool disconnecting);
    // The connect has not reached a node in time.
    void tmrConnectTimer();
    // A song started: its title, artist and album, with its cover.
    void NowPlaying(const MediaTrack& track);

    // How long a connect may take before the user is told it has not worked.
    static constexpr int ConnectTimeout = 60000;
    QTimer tmrConnect;

private:
    void tell(const QString& summary, const QString& body);

    const TOptions& m_options;
    DesktopNotifier& m_notifier;
    std::function<bool()> m_windowActive;
    InWindow m_inWindow;
    bool m_connected = false;
};
