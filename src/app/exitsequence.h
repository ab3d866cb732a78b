// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

// When closing the window ends the program. The close box and File > Exit wait for the engine's
// start; the close box only hides the window unless an exit was asked for; a connected engine
// is paused and disconnected first, and the program ends once the disconnect is reported. The
// end of the session runs the same steps at once, and waits for the disconnect only so long.
class ExitSequence final : public QObject {
    Q_OBJECT
public:
    // What a request to close does now.
    enum class Step { Refuse, HideToTray, Disconnect, Close };

    // The longest wait for the disconnect when the session ends.
    static constexpr int SessionEndWait = 3000;

    explicit ExitSequence(QObject* parent);

    // connected is asked only when the engine's answer matters.
    Step CloseStep(const std::function<bool()>& connected);
    void EngineStarting() { m_engineStarted = true; }
    void RequestExit() { m_exitRequested = true; }
    // False when the session's end has begun already.
    bool BeginSessionEnd();
    // The window closed: nothing more to wait for.
    void Closed() { m_sessionEndWait.stop(); }
    void StopWaiting() { m_sessionEndWait.stop(); }
    // The engine has disconnected: true when the program ends now.
    bool DisconnectDone();

    bool EngineStarted() const { return m_engineStarted; }
    bool ExitRequested() const { return m_exitRequested; }
    bool ExitAfterDisconnect() const { return m_exitAfterDisconnect; }
    bool SessionEnding() const { return m_sessionEnding; }
    bool WaitingForSessionEnd() const { return m_sessionEndWait.isActive(); }
    int SessionEndWaitLength() const { return m_sessionEndWait.interval(); }

signals:
    // The session's wait for the disconnect is over.
    void SessionEndWaitOver();

private:
    bool m_engineStarted = false;
    bool m_exitRequested = false;
    bool m_exitAfterDisconnect = false;
    bool m_sessionEnding = false;
    QTimer m_sessionEndWait;
};
