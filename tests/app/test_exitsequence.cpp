// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/exitsequence.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

using Step = ExitSequence::Step;

// What a request to close does, by where the program stands; the engine is asked whether it is
// connected only when its answer decides.
TEST(ExitSequence, CloseStepFollowsTheEngineStartTheExitRequestAndTheConnection)
{
    struct Case {
        const char* what;
        bool engineStarted;
        bool exitRequested;
        bool connected;
        Step step;
        bool askedConnected;
    };
    const Case cases[] = {
        {"before the engine start", false, false, true, Step::Refuse, false},
        {"exit asked before the engine start", false, true, true, Step::Refuse, false},
        {"close box after the start", true, false, true, Step::HideToTray, false},
        {"exit while connected", true, true, true, Step::Disconnect, true},
        {"exit while not connected", true, true, false, Step::Close, true},
    };
    for (const Case& c : cases) {
        ExitSequence exit(nullptr);
        if (c.engineStarted)
            exit.EngineStarting();
        if (c.exitRequested)
            exit.RequestExit();
        bool asked = false;
        EXPECT_EQ(exit.CloseStep([&] {
            asked = true;
            return c.connected;
        }),
                  c.step)
            << c.what;
        EXPECT_EQ(asked, c.askedConnected) << c.what;
        EXPECT_EQ(exit.ExitAfterDisconnect(), c.step == Step::Disconnect) << c.what;
    }
}

// The end of the session closes even before the engine start, waits for a disconnect only
// while its wait runs, and begins only once.
TEST(ExitSequence, SessionEndWaitsForTheDisconnectOnlySoLong)
{
    ExitSequence exit(nullptr);
    QSignalSpy over(&exit, &ExitSequence::SessionEndWaitOver);
    EXPECT_TRUE(exit.BeginSessionEnd());
    EXPECT_FALSE(exit.BeginSessionEnd());
    EXPECT_TRUE(exit.ExitRequested());
    EXPECT_TRUE(exit.WaitingForSessionEnd());
    EXPECT_LE(exit.SessionEndWaitLength(), 5000);
    EXPECT_EQ(exit.CloseStep([] { return true; }), Step::Disconnect);

    ASSERT_TRUE(over.wait(exit.SessionEndWaitLength() * 10));
    EXPECT_FALSE(exit.WaitingForSessionEnd());
    EXPECT_EQ(exit.CloseStep([] { return true; }), Step::Close) << "connected or not, once the wait is over";
}

// A disconnect asked for by the exit ends the program when it is done; one asked for by File >
// Disconnect does not.
TEST(ExitSequence, OnlyTheExitsDisconnectEndsTheProgram)
{
    ExitSequence byUser(nullptr);
    byUser.EngineStarting();
    EXPECT_FALSE(byUser.DisconnectDone());

    ExitSequence byExit(nullptr);
    byExit.EngineStarting();
    byExit.RequestExit();
    ASSERT_EQ(byExit.CloseStep([] { return true; }), Step::Disconnect);
    EXPECT_TRUE(byExit.DisconnectDone());
    EXPECT_TRUE(byExit.ExitRequested());
}

} // namespace
