#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

class DesktopNotifier;
class TOptions;

// Decides which of the program's events the desktop is told about, and in which words: a
// finished download, and the network reached, lost or not reached. Nothing is told while the
// user has turned desktop notifications off.
class DesktopNotices final : public QObject {
    Q_OBJECT
public:
    DesktopNotices(const TOptions& options, DesktopNotifier& notifier, QObject* parent = nullptr);

    void DownloadComplete(const QString& fileName);
    // A connect began: the network counts as not reached until a node reports.
    void ConnectingStarted();
    // nodes is the number of connected nodes; disconnecting tells a drop the user asked for.
    void NetworkNodesChanged(int nodes, bool disconnecting);
    // The connect has not reached a node in time.
    void tmrConnectTimer();

    // How long a connect may take before the user is told it has not worked.
    static constexpr int ConnectTimeout = 60000;
    QTimer tmrConnect;

private:
    void tell(const QString& summary, const QString& body);

    const TOptions& m_options;
    DesktopNotifier& m_notifier;
    bool m_connected = false;
};
