#pragma once

#include "app/frmmain.h"
#include "support/waituntil.h"

#include <gtest/gtest.h>

// Starts the window's real engine as its timer does and connects it to the hosts of its host
// cache (a local network); the public bootstrap hosts are never asked in tests. Call it inside
// ASSERT_NO_FATAL_FAILURE.
inline void StartEngineAndConnect(TfrmMain& window)
{
    window.tmrInitGnucDNATimer();
    ASSERT_TRUE(window.Engine.ready());
    window.Engine.Prefs->put(103, false);
    window.ConnectNetwork();
    waitUntil([&] { return window.NetworkUp; }, 10000);
    ASSERT_TRUE(window.NetworkUp);
}
