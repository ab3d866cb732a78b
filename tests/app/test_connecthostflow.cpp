// SPDX-License-Identifier: GPL-3.0-or-later
// A way in without web caches: with an empty host cache the connection panel says that no host is
// known and what to do; File > Connect to Host... with a local tavrin-peer's address connects to
// it, and the host stays in the host cache for the next start. Against the real engine.
#include "support/childnamed.h"
#include "support/waituntil.h"
#include "support/windowonlocalnetwork.h"

#include <QAction>
#include <QDialog>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

const QString kProductKey = QStringLiteral("Software\\TavrinConnectHost");

using ConnectHostFlow = WindowOnLocalNetwork;

TEST_F(ConnectHostFlow, AnEmptyHostCacheSaysWhatToDoAndConnectToHostGetsIn)
{
    const int ultrapeer = network.addUltrapeer({});
    ASSERT_GE(ultrapeer, 0);
    readyOptions(ultrapeer, kProductKey);
    // Nothing known: the host cache is empty and web caches are off.
    ASSERT_TRUE(QFile::remove(app.file(QStringLiteral("Data/cache.net"))));
    openWindow(kProductKey);
    QAction* connectHost = childNamed<QAction>(window.get(), QStringLiteral("mnuFileConnectHost"));
    EXPECT_FALSE(connectHost->isEnabled()) << "the engine has not started yet";
    ASSERT_NO_FATAL_FAILURE(StartRealEngine(*window));
    EXPECT_TRUE(connectHost->isEnabled());

    window->mnuFileConnectClick();
    const QString noHosts = QStringLiteral(" No hosts known: add a host or turn on web caches");
    waitUntil([&] { return window->StatusText(0) == noHosts; }, 10000);
    EXPECT_EQ(window->StatusText(0), noHosts);
    EXPECT_TRUE(window->StatusToolTip(0).contains(QStringLiteral("File > Connect to Host...")));

    const QString address = network.address(ultrapeer);
    dialogs.modalScripts.push_back([&](QDialog& dialog) {
        childNamed<QPlainTextEdit>(&dialog, QStringLiteral("txtHosts"))->setPlainText(address + QLatin1Char('\n'));
        childNamed<QPushButton>(&dialog, QStringLiteral("cmdOK"))->click();
    });
    connectHost->trigger();
    waitUntil([&] { return window->NetworkUp(); }, 15000);
    ASSERT_TRUE(window->NetworkUp());
    EXPECT_EQ(window->StatusText(0), QStringLiteral(" Connected"));
    EXPECT_EQ(dialogs.shown, QStringList{QStringLiteral("modal|Connect to Host")});

    // Kept in the host cache, which the engine writes when the window goes.
    window.reset();
    QFile ultrapeers(app.file(QStringLiteral("Data/ultracache.net")));
    ASSERT_TRUE(ultrapeers.open(QIODevice::ReadOnly));
    EXPECT_TRUE(ultrapeers.readAll().contains(address.toLatin1()));
}

} // namespace
