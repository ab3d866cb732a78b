// SPDX-License-Identifier: GPL-3.0-or-later
// bench_albumhosts: a 12-track album from three hosts, one of them firewalled (a leaf that does
// not listen, reached by push), in network namespaces the benchmark makes (it needs root), each
// host with its own copy; a leaf on the engine library searches and downloads one copy of each
// track into Artist/Album at a download limit. The time from the first download to the last
// complete, against the time the album's bytes take at the limit (goal: at most 1.2 times).
// "bench_albumhosts [KiB/s] [MiB per track]" (default 4096 KiB/s, 2 MiB per track), one run.

#include "support/networknamespaces.h"
#include "support/testalbum.h"
#include "support/testfolder.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <cstdio>
#include <list>

namespace {

const QString kFirst = QStringLiteral("192.168.78.11");
const QString kSecond = QStringLiteral("192.168.78.12");
const QString kFirewalled = QStringLiteral("192.168.78.13");
const QString kLeaf = QStringLiteral("192.168.78.14");

// A tavrin-peer in the lab sharing a copy of the album; started at once, ready once it spoke.
struct Host {
    TestFolder shares;
    QProcess process;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const double limitKb = argc > 1 ? std::max(64.0, std::atof(argv[1])) : 4096;
    const int trackMiB = argc > 2 ? std::max(1, std::atoi(argv[2])) : 2;
    NetworkNamespaces lab;
    if (const QString why = lab.build({kFirst, kSecond, kFirewalled, kLeaf}); !why.isEmpty()) {
        std::printf("album from three hosts: not measured: %s\n", qPrintable(why));
        return 0;
    }
    const TestAlbum album(QStringLiteral("Quillon Fenwright"), QStringLiteral("Marrowby Sessions"),
                          trackMiB * 1024 * 1024);
    const QString first = kFirst + QStringLiteral(":6346");
    const struct {
        QString address;
        TestAlbum::Naming naming;
        QStringList options;
    } layout[] = {
        {kFirst, TestAlbum::Naming::Described, {"--ultrapeer", "--listen", first}},
        {kSecond,
         TestAlbum::Naming::Plain,
         {"--ultrapeer", "--listen", kSecond + ":6346", "--connect", first}},
        {kFirewalled, TestAlbum::Naming::Described, {"--connect", first}},
    };
    std::list<Host> hosts;
    int copy = 0;
    for (const auto& h : layout) {
        Host& host = hosts.emplace_back();
        const auto files = album.files(h.naming, copy++);
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            host.shares.write(it.key(), it.value());
        host.process.start(QStringLiteral("ip"),
                           lab.inside(h.address, QStringLiteral(TAVRIN_PEER_PROGRAM),
                                      h.options + QStringList{"--share", host.shares.path()}));
        if (!host.process.waitForStarted(5000) || !host.process.waitForReadyRead(120000)) {
            std::printf("album from three hosts: a host did not come up\n");
            return 1;
        }
    }
    TestFolder downloads;
    QProcess leaf;
    leaf.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    leaf.start(QStringLiteral("ip"), lab.inside(kLeaf, QStringLiteral(ALBUM_CHILD_PROGRAM),
                                                {first, QStringLiteral("Quillon Marrowby"), downloads.path(),
                                                 album.artist() + QLatin1Char('/') + album.album(),
                                                 QString::number(3 * TestAlbum::Tracks),
                                                 QStringLiteral("600000"), QString::number(limitKb)}));
    leaf.waitForFinished(1300000);
    int complete = 0;
    double seconds = 0;
    QStringList times; // each file's, as it completed
    for (const QByteArray& line : leaf.readAllStandardOutput().split('\n')) {
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        if (o.contains(QStringLiteral("download")))
            times << QString::number(o.value(QStringLiteral("ms")).toDouble() / 1000, 'f', 2);
        if (o.contains(QStringLiteral("complete"))) {
            complete = o.value(QStringLiteral("complete")).toInt();
            seconds = o.value(QStringLiteral("ms")).toDouble() / 1000;
        }
    }
    const double atLimit = double(album.bytes()) / (limitKb * 1024);
    std::printf("album from three hosts (one firewalled), %d of %d tracks of %d MiB at %.0f KiB/s: %.2f s, "
                "its bytes at the limit %.2f s: %.2fx\n",
                complete, TestAlbum::Tracks, trackMiB, limitKb, seconds, atLimit, seconds / atLimit);
    std::printf("  each file complete after (s): %s\n", qPrintable(times.join(QLatin1Char(' '))));
    for (Host& host : hosts) {
        host.process.terminate();
        if (!host.process.waitForFinished(3000))
            host.process.kill();
        host.process.waitForFinished(1000);
    }
    return 0;
}
