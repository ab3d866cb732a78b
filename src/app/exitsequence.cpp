// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/exitsequence.h"

ExitSequence::ExitSequence(QObject* parent) : QObject(parent)
{
    // Single-shot, started only by BeginSessionEnd; when it runs out, the session stops waiting
    // for the disconnect.
    m_sessionEndWait.setInterval(SessionEndWait);
    m_sessionEndWait.setSingleShot(true);
    connect(&m_sessionEndWait, &QTimer::timeout, this, &ExitSequence::SessionEndWaitOver);
}

ExitSequence::Step ExitSequence::CloseStep(const std::function<bool()>& connected)
{
    // Before the engine starts, a close is refused, unless the session is ending.
    if (!m_engineStarted && !m_sessionEnding)
        return Step::Refuse;
    // Without an exit request, the close box only hides the window.
    if (!m_exitRequested)
        return Step::HideToTray;
    // Once the session's wait is over, the program ends connected or not.
    const bool waitOver = m_sessionEnding && !m_sessionEndWait.isActive();
    // connected is asked only when this is reached and the session's wait is not over. For
    // example, at the session's end the connected engine is disconnected first, and 3 s later
    // CloseStep returns Close either way.
    if (!waitOver && connected()) {
        m_exitAfterDisconnect = true;
        return Step::Disconnect;
    }
    return Step::Close;
}

bool ExitSequence::BeginSessionEnd()
{
    // A second call changes nothing and does not restart the wait.
    if (m_sessionEnding)
        return false;
    m_sessionEnding = true;
    // The end of the session counts as an exit request, so CloseStep never hides to the tray.
    m_exitRequested = true;
    m_sessionEndWait.start();
    return true;
}

bool ExitSequence::DisconnectDone()
{
    // A disconnect that was not part of an exit, such as one the user asked for, does not end the
    // program.
    if (!m_exitAfterDisconnect)
        return false;
    m_exitRequested = true;
    // During a session end, stopping the wait makes it count as over, so the next CloseStep
    // returns Close without asking connected.
    m_sessionEndWait.stop();
    return true;
}
