// SPDX-License-Identifier: GPL-3.0-or-later
// Desktop notifications when no notification server answers, over a private message bus.

#include "platform/desktopnotifier.h"
#include "support/privatebus.h"
#include "support/waituntil.h"

#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace {

struct NotificationTest : ::testing::Test {
    PrivateBus bus;

    void SetUp() override
    {
        if (!bus.running())
            GTEST_SKIP() << "no private message bus: " << bus.problem().toStdString();
    }
};

TEST_F(NotificationTest, WithoutAServerTheTrayShowsTheMessage)
{
    std::vector<std::pair<QString, QString>> fallen;
    // No server on the bus, and no bus at all.
    for (const QDBusConnection& connection :
         {bus.connect(QStringLiteral("tavrin")), QDBusConnection(QStringLiteral("no such bus"))}) {
        fallen.clear();
        DesktopNotifier notifier(connection, [&](const QString& summary, const QString& body) {
            fallen.emplace_back(summary, body);
        });
        notifier.notify(QStringLiteral("Download Complete"), QStringLiteral("a.mp3"));
        waitUntil([&] { return !fallen.empty(); });
        ASSERT_EQ(fallen.size(), 1u) << connection.name().toStdString();
        EXPECT_EQ(fallen.front(),
                  std::make_pair(QStringLiteral("Download Complete"), QStringLiteral("a.mp3")));
    }
}

} // namespace
