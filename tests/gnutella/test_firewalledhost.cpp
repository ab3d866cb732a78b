// SPDX-License-Identifier: GPL-3.0-or-later
// Files from a host that counts as firewalled, to a leaf on the engine library, each in a network
// namespace the test makes: both have addresses of the carrier-grade NAT range, which tell
// nothing of being reachable, so the host's hits ask for a push and every file comes over a
// connection the host opens to the leaf.

#include "support/networknamespaces.h"
#include "support/testfolder.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

const QString kHost = QStringLiteral("100.64.0.13");
const QString kLeaf = QStringLiteral("100.64.0.12");
constexpr int kRounds = 5;
// Far more than a round takes, far less than waiting out a push that is not answered.
constexpr int kRoundDeadlineMs = 10000;

void stop(QProcess& process)
{
    process.terminate();
    if (!process.waitForFinished(3000))
        process.kill();
    process.waitForFinished(1000);
}

TEST(FirewalledHost, DownloadsOneAfterAnotherEachComeAtOnce)
{
    NetworkNamespaces lab;
    const QString why = lab.build({kHost, kLeaf});
    if (!why.isEmpty())
        GTEST_SKIP() << "Downloads between network namespaces skipped: " << why.toStdString();
    TestFolder shared;
    QByteArray song(2 * 1024 * 1024, '\0');
    for (qsizetype i = 0; i < song.size(); ++i)
        song[i] = char(i * 11 + i / 4093);
    shared.write(QStringLiteral("Band - Song.mp3"), song);

    QProcess host;
    host.start(QStringLiteral("ip"),
               lab.inside(kHost, QStringLiteral(TAVRIN_PEER_PROGRAM),
                          {"--ultrapeer", "--listen", kHost + ":6346", "--share", shared.path()}));
    ASSERT_TRUE(host.waitForStarted(5000));
    ASSERT_TRUE(host.waitForReadyRead(30000)) << "the sharing node did not come up";
    host.readAll();

    // The leaf searches and downloads the song, then again as soon as it is complete, and so on.
    QProcess leaf;
    leaf.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    leaf.start(QStringLiteral("ip"), lab.inside(kLeaf, QStringLiteral(BACKTOBACK_CHILD_PROGRAM),
                                                {kHost + ":6346", "band song", QString::number(kRounds),
                                                 QString::number(kRoundDeadlineMs)}));
    ASSERT_TRUE(leaf.waitForStarted(5000));
    ASSERT_TRUE(leaf.waitForFinished(kRounds * (kRoundDeadlineMs + 12000)));
    int complete = 0;
    for (const QByteArray& line : leaf.readAllStandardOutput().split('\n')) {
        const QJsonObject round = QJsonDocument::fromJson(line).object();
        if (round.isEmpty())
            continue;
        if (round.value(QStringLiteral("ms")).toInt() >= 0)
            ++complete;
        else
            ADD_FAILURE() << "round " << round.value(QStringLiteral("round")).toInt()
                          << " was not complete within " << kRoundDeadlineMs << " ms";
    }
    EXPECT_EQ(complete, kRounds);
    stop(host);
}

} // namespace
