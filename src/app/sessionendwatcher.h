// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <csignal>

class QSocketNotifier;

// Turns the ways a desktop session ends the program from outside into one request on the UI
// thread: SIGTERM, SIGINT and SIGHUP (the handler only writes the signal's number into a pipe;
// the request is raised when the event loop reads it) and the session manager's request to
// save before logout or shutdown. While it exists it owns those three signals; their former
// handling is put back when it goes.
class SessionEndWatcher final : public QObject {
    Q_OBJECT
public:
    explicit SessionEndWatcher(QObject* parent = nullptr);
    ~SessionEndWatcher() override;

    // Connects the application's session manager requests; without a session manager nothing
    // ever comes from there.
    void WatchSessionManager();

signals:
    // The program should run its exit steps and end.
    void EndRequested();

private:
    static void onSignal(int number);
    void readPipe();

    static int s_writeEnd;
    int m_pipe[2] = {-1, -1};
    QSocketNotifier* m_notifier = nullptr;
    struct sigaction m_former[3] = {};
};
