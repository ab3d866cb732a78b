// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/frmmain.h"
#include "engine/engineloader.h"
#include "settings/options.h"
#include "support/engineonnetwork.h"
#include "support/localnetwork.h"
#include "support/recorderplayer.h"
#include "support/recordingdialogs.h"
#include "support/testfolder.h"

#include <gtest/gtest.h>
#include <memory>

// The main window on the real engine beside a local network of tavrin-peer nodes, with a
// program folder, settings and dialogs of its own. A test starts its nodes, readies the options
// for one of them, and opens the window; the test's target names the peer program and the
// engine library.
struct WindowOnLocalNetwork : ::testing::Test {
    LocalNetwork network{QStringLiteral(TAVRIN_PEER_PROGRAM)};
    TestFolder settings;
    TestFolder app;
    RecordingDialogs dialogs;
    std::unique_ptr<TOptions> options;
    std::unique_ptr<TfrmMain> window;

    // Options under productKey whose host cache names the node.
    void readyOptions(int node, const QString& productKey)
    {
        readyOptions(network.address(node), productKey);
    }
    // The same for a node elsewhere, at a.b.c.d:port.
    void readyOptions(const QString& nodeAddress, const QString& productKey)
    {
        options = OptionsOnLocalNetwork(settings, app, nodeAddress, productKey);
    }

    // Opens and shows the window on the real engine, not yet started.
    void openWindow(const QString& productKey)
    {
        window = std::make_unique<TfrmMain>(app.path(), *options, productKey,
                                            LibraryEngineFactory(QStringLiteral(TAVRIN_ENGINE_LIBRARY)),
                                            std::make_unique<RecorderPlayer>());
        window->show();
    }
};
