// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QStringList>

class QLocalServer;

// The local socket beside the single-instance lock. The running program listens on it; a second
// start, turned away by the lock, asks through it that the running program show its window and
// passes its arguments along (InstanceMessage), then ends.
class InstanceChannel final : public QObject {
    Q_OBJECT
public:
    // socketPath is the socket's file, in the lock's folder.
    explicit InstanceChannel(QString socketPath, QObject* parent = nullptr);

    // Starts listening; a socket file left by a run that ended without removing it is replaced,
    // which is safe since only the lock's holder listens. False when listening failed.
    bool Listen();

    // The second start's side: sends the request and returns true once it was handed to a
    // listening program, within a short bounded wait; false when no program listens.
    static bool AskToShow(const QString& socketPath, const QStringList& arguments);

    // How long a connection may take to deliver its request.
    static constexpr int RequestTimeout = 2000;

signals:
    void ShowRequested(const QStringList& arguments);

private:
    void acceptRequests();

    QString m_socketPath;
    QLocalServer* m_server;
};
