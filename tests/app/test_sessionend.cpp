// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/sessionendwatcher.h"

#include <QSignalSpy>
#include <csignal>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Each termination signal becomes one queued request for the orderly end; the handler itself
// does nothing else, and the signal's former handling is back once the watcher is gone.
TEST(SessionEndWatcher, TerminationSignalsAskForTheOrderlyEnd)
{
    for (int number : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction before {};
        sigaction(number, nullptr, &before);
        {
            SessionEndWatcher watcher;
            QSignalSpy asked(&watcher, &SessionEndWatcher::EndRequested);
            ASSERT_EQ(::kill(::getpid(), number), 0);
            EXPECT_EQ(asked.count(), 0) << "nothing runs inside the signal handler";
            ASSERT_TRUE(asked.wait(5000)) << number;
            EXPECT_EQ(asked.count(), 1);
        }
        struct sigaction after {};
        sigaction(number, nullptr, &after);
        EXPECT_EQ(after.sa_handler, before.sa_handler) << number;
    }
}

TEST(SessionEndWatcher, SeveralSignalsBeforeTheLoopRunsAskAgainEachTime)
{
    SessionEndWatcher watcher;
    QSignalSpy asked(&watcher, &SessionEndWatcher::EndRequested);
    ::kill(::getpid(), SIGTERM);
    ::kill(::getpid(), SIGHUP);
    ASSERT_TRUE(asked.wait(5000));
    while (asked.count() < 2 && asked.wait(1000)) {
    }
    EXPECT_EQ(asked.count(), 2);
}

} // namespace
