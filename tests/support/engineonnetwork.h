// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/frmmain.h"
#include "automation/enginecontract.h"
#include "engine/gnucdna.h"
#include "settings/options.h"
#include "support/testfolder.h"
#include "support/waituntil.h"

#include <QDir>
#include <QSettings>
#include <gtest/gtest.h>
#include <memory>

// Readies a program folder for the real engine on a local network: settings kept in
// settingsFolder, a host cache naming the node at nodeAddress, and the options, loaded under
// productKey, set neither to connect at start, nor to ask the web caches, nor to show the
// legal notice.
inline std::unique_ptr<TOptions> OptionsOnLocalNetwork(const TestFolder& settingsFolder,
                                                       const TestFolder& appFolder,
                                                       const QString& nodeAddress,
                                                       const QString& productKey)
{
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsFolder.path());
    QDir(appFolder.path()).mkdir(QStringLiteral("Data"));
    appFolder.write(QStringLiteral("Data/cache.net"), nodeAddress.toLatin1() + "\r\n");
    auto options = std::make_unique<TOptions>(appFolder.path());
    options->Load(productKey);
    options->AutoConnect = false;
    options->UpdateCaches = false;
    // The public web caches are never asked in tests.
    options->UseWebCaches = false;
    options->ShowLegalNotice = false;
    return options;
}

// Starts the window's real engine as its timer does; the public bootstrap hosts are never asked
// in tests. Call it inside ASSERT_NO_FATAL_FAILURE.
inline void StartRealEngine(TfrmMain& window)
{
    window.tmrInitGnucDNATimer();
    ASSERT_TRUE(window.engine().ready());
    window.engine().Prefs->put(PrefsMember::Bootstrap, false);
}

// Connects the started engine to the hosts of its host cache (a local network). Call it inside
// ASSERT_NO_FATAL_FAILURE.
inline void ConnectToLocalNetwork(TfrmMain& window)
{
    window.ConnectNetwork();
    waitUntil([&] { return window.NetworkUp(); }, 10000);
    ASSERT_TRUE(window.NetworkUp());
}

// Both of the above. Call it inside ASSERT_NO_FATAL_FAILURE.
inline void StartEngineAndConnect(TfrmMain& window)
{
    ASSERT_NO_FATAL_FAILURE(StartRealEngine(window));
    ASSERT_NO_FATAL_FAILURE(ConnectToLocalNetwork(window));
}
