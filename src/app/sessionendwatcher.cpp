// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/sessionendwatcher.h"

#include <QGuiApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {
constexpr int kSignals[3] = {SIGTERM, SIGINT, SIGHUP};
} // namespace

int SessionEndWatcher::s_writeEnd = -1;

SessionEndWatcher::SessionEndWatcher(QObject* parent) : QObject(parent)
{
    if (::pipe2(m_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    s_writeEnd = m_pipe[1];
    m_notifier = new QSocketNotifier(m_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SessionEndWatcher::readPipe);
    struct sigaction action = {};
    action.sa_handler = &SessionEndWatcher::onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < 3; ++i)
        sigaction(kSignals[i], &action, &m_former[i]);
}

SessionEndWatcher::~SessionEndWatcher()
{
    if (m_pipe[0] < 0)
        return;
    for (int i = 0; i < 3; ++i)
        sigaction(kSignals[i], &m_former[i], nullptr);
    s_writeEnd = -1;
    delete m_notifier;
    ::close(m_pipe[0]);
    ::close(m_pipe[1]);
}

void SessionEndWatcher::WatchSessionManager()
{
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!application)
        return;
    // The session is about to end: the program ends now, with its exit steps, rather than be
    // killed after the session manager's grace time.
    // The save-state request needs no answer: the program keeps no state for the session to
    // restore, and the session manager's restart hint stays Qt's default.
    connect(application, &QGuiApplication::commitDataRequest, this,
            [this](QSessionManager&) { emit EndRequested(); });
}

void SessionEndWatcher::onSignal(int number)
{
    // Only what is safe in a signal handler: one write, errno left as found.
    const int saved = errno;
    const char byte = char(number);
    if (s_writeEnd >= 0) {
        const ssize_t written = ::write(s_writeEnd, &byte, 1);
        (void)written; // a full pipe already holds a request
    }
    errno = saved;
}

void SessionEndWatcher::readPipe()
{
    char bytes[16];
    ssize_t count = 0;
    while ((count = ::read(m_pipe[0], bytes, sizeof bytes)) > 0)
        for (ssize_t i = 0; i < count; ++i)
            emit EndRequested();
}
