// SPDX-License-Identifier: GPL-3.0-or-later
#include "downloadsources.h"
#include "gnutella/transfer/downloadmanager.h"
#include "support/keepaliveserver.h"
#include "support/patternbytes.h"
#include "support/testfolder.h"
#include "support/testhttpserver.h"
#include "support/waituntil.h"

#include <QFile>
#include <QMap>
#include <gtest/gtest.h>
#include <memory>

namespace {

using namespace gnutella;

// Downloads from one host at once: enough for connections to pass from one to the next.
constexpr int kDownloads = 8;
constexpr int kFileSize = 308200; // a chunk and a part
// How long the sources are watched once every download is done with the hostile one.
constexpr int kWatchMs = 3000;
constexpr int kSettleMs = 60000;

// A source that answers every range request with the bytes of decoy, another file of the same
// size, on connections it keeps open; urnHeader, when not empty, names the decoy's urn. It counts
// the requests for each urn in asked.
KeepAliveServer::Answer sendingDecoy(const QByteArray& decoy, const QByteArray& urnHeader,
                                     std::shared_ptr<QMap<QByteArray, int>> asked)
{
    return [decoy, urnHeader, asked, urn = urnOf(decoy)](const QByteArray& request) {
        const QByteArray target = request.left(request.indexOf(" HTTP/"));
        ++(*asked)[target.mid(target.indexOf('?') + 1)];
        const auto range = requestedRange(request, decoy.size());
        if (!range)
            return QByteArray("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
        QByteArray head = partialHead(*range, decoy.size());
        if (!urnHeader.isEmpty())
            head.insert(head.size() - 2, urnHeader + ": " + urn + "\r\n");
        return head + decoy.mid(range->first, range->length());
    };
}

// A source with the right bytes of each file, found by the urn a request names.
TestHttpServer::Script servingEach(const QList<QByteArray>& files)
{
    return [files](const QByteArray& request, const auto& write, const auto& stopping) {
        for (const QByteArray& file : files)
            if (request.contains(urnOf(file)))
                serving(file)(request, write, stopping);
    };
}

// Whether no byte was ever written to the download's partial file.
bool nothingWritten(const Transfer& t)
{
    QFile partial(t.partialPath);
    if (!partial.open(QIODevice::ReadOnly))
        return true;
    return partial.readAll().count('\0') == partial.size();
}

// A source that sends another file's bytes, for every download it is asked for, is asked a few
// times for each at most and never in a burst; where it names the other file's urn it is dropped
// at its first answer, before any of those bytes reach the disk. Beside a good source, every
// download completes with its own bytes; alone, none does and none keeps a byte.
TEST(HostileSources, ASourceSendingAnotherFileIsDroppedWithoutABurstOfRequests)
{
    struct Case {
        const char* what;
        QByteArray urnHeader; // empty: the answers name no urn
        bool goodSource;
        int mostPerDownload; // requests the hostile source gets for one download
        bool bytesWritten;   // the wrong bytes reach the disk before a check finds them out
    };
    // Named another file, a source is asked once for each download. Naming none, its bytes are
    // found out by the file's check, after which one source at a time fetches the whole file
    // again: two fetches of the whole file, of two runs each, at most.
    const Case cases[] = {
        {"X-Gnutella-Content-URN beside a good source", "X-Gnutella-Content-URN", true, 1, false},
        {"X-Gnutella-Content-URN alone", "X-Gnutella-Content-URN", false, 1, false},
        {"X-Content-URN beside a good source", "X-Content-URN", true, 1, false},
        {"X-Content-URN alone", "X-Content-URN", false, 1, false},
        {"no urn beside a good source", "", true, 4, true},
        {"no urn alone", "", false, 4, true},
    };
    QList<QByteArray> files;
    for (int i = 0; i < kDownloads; ++i)
        files << PatternBytes(kFileSize, i + 1);
    const QByteArray decoy = PatternBytes(kFileSize, kDownloads + 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestFolder partials;
        TestFolder music;
        DownloadManager manager;
        manager.setFolders(partials.path(), music.path());
        auto asked = std::make_shared<QMap<QByteArray, int>>();
        KeepAliveServer hostile(sendingDecoy(decoy, c.urnHeader, asked));
        TestHttpServer good(servingEach(files));
        for (int i = 0; i < kDownloads; ++i) {
            std::vector<TransferSource> sources{sourceOnPort(hostile.port())};
            if (c.goodSource)
                sources.push_back(sourceAt(good));
            manager.add(transferOf(i + 1, QStringLiteral("song %1.mp3").arg(i), files[i], sources));
        }
        if (c.goodSource) {
            for (int i = 0; i < kDownloads; ++i)
                ASSERT_NO_FATAL_FAILURE(expectFinished(manager, i + 1, music, files[i], kSettleMs));
        }
        // Without a urn, a source whose bytes all went into files that then passed was never found out.
        if (!c.urnHeader.isEmpty() || !c.goodSource) {
            const auto allDropped = [&] {
                for (int i = 0; i < kDownloads; ++i)
                    if (!manager.find(i + 1)->sources[0].banned)
                        return false;
                return true;
            };
            waitUntil(allDropped, kSettleMs);
            EXPECT_TRUE(allDropped());
        }
        const QMap<QByteArray, int> before = *asked;
        waitUntil([] { return false; }, kWatchMs);
        EXPECT_EQ(*asked, before) << "a dropped source is not asked again";
        for (int i = 0; i < kDownloads; ++i) {
            const int requests = asked->value(urnOf(files[i]));
            EXPECT_GE(requests, 1);
            EXPECT_LE(requests, c.mostPerDownload) << "download " << i + 1;
        }
        if (c.goodSource)
            continue;
        for (int i = 0; i < kDownloads; ++i) {
            const Transfer* t = manager.find(i + 1);
            EXPECT_NE(t->state, Transfer::Complete);
            EXPECT_EQ(t->received(), 0) << "no wrong byte is kept";
            if (!c.bytesWritten) {
                EXPECT_TRUE(nothingWritten(*t)) << "no wrong byte reached the disk";
            }
        }
    }
}

} // namespace
