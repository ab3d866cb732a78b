// SPDX-License-Identifier: GPL-3.0-or-later
// Downloads into a folder under the downloads folder ("Artist/Album"): what the folder may be,
// where the file lands, and that a restart resumes it into the same folder.
#include "downloadsources.h"
#include "gnutella/transfer/downloadmanager.h"
#include "gnutella/transfer/downloadstatecodec.h"
#include "gnutella/transfer/safename.h"
#include "support/waituntil.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

using namespace gnutella;

TEST(DownloadFolders, NoFolderNameLeadsOutsideTheDownloadsFolder)
{
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("Artist/Album"), QStringLiteral("Artist/Album")},
        {QStringLiteral(" Artist / Album "), QStringLiteral("Artist/Album")},
        {QStringLiteral("Artist\\Album"), QStringLiteral("Artist/Album")},
        {QStringLiteral("../../etc"), QStringLiteral("etc")},
        {QStringLiteral("Artist/../../Album"), QStringLiteral("Artist/Album")},
        {QStringLiteral("/etc/cron.d"), QStringLiteral("etc/cron.d")},
        {QStringLiteral("./.hidden/."), QStringLiteral("hidden")},
        {QStringLiteral(". ./ .. /...."), QString()},
        {QStringLiteral("//"), QString()},
        {QString(), QString()},
        {QString::fromUtf8("A\x01rtist/\nAlbum\t/\x7f"), QStringLiteral("Artist/Album")},
        {QString::fromUtf8("Band/\u202eAlbum"), QStringLiteral("Band/Album")},
        {QStringLiteral("a/b/c/d/e/f/g/h/i/j"), QStringLiteral("a/b/c/d/e/f/g/h")},
        {QString(300, QLatin1Char('x')), QString(MaxFileNameBytes, QLatin1Char('x'))},
    };
    for (const auto& [folder, safe] : cases) {
        EXPECT_EQ(SafeFolder(folder), safe) << folder.toStdString();
        EXPECT_EQ(SafeFolder(safe), safe) << "a safe folder stays as it is: " << safe.toStdString();
        const QString inside = QDir::cleanPath(QStringLiteral("/downloads/") + SafeFolder(folder));
        EXPECT_TRUE(inside == QStringLiteral("/downloads") ||
                    inside.startsWith(QStringLiteral("/downloads/")))
            << folder.toStdString();
    }
}

TEST(DownloadFolders, TheStateFileKeepsTheFolderAndOldOnesStillRead)
{
    const auto decode = [](const QJsonObject& download) {
        const QByteArray bytes =
            QJsonDocument(QJsonObject{{"version", 1}, {"downloads", QJsonArray{download}}}).toJson();
        return DownloadStateCodec::Decode(bytes, QStringLiteral("/partials"));
    };
    const QJsonObject old{{"id", 3},
                          {"name", "song.mp3"},
                          {"size", 1000},
                          {"state", Transfer::Paused},
                          {"partial", "3 - song.mp3"}};
    const auto kept = decode(old);
    ASSERT_EQ(kept.size(), 1u) << "a state file of an older version reads";
    EXPECT_EQ(kept.front().folder, QString());

    QJsonObject hostile = old;
    hostile.insert("folder", "../../home/Band/../Album");
    const auto made = decode(hostile);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made.front().folder, QStringLiteral("home/Band/Album")) << "the state file is not trusted";

    Transfer t = made.front();
    t.folder = QStringLiteral("Band/Album");
    const auto again =
        DownloadStateCodec::Decode(DownloadStateCodec::Encode({&t}), QStringLiteral("/partials"));
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again.front().folder, QStringLiteral("Band/Album"));
}

TEST(DownloadFolders, ADownloadResumedAfterARestartLandsInItsFolderMadeOnlyAtTheEnd)
{
    TestFolder partials;
    TestFolder music;
    const QByteArray data = content(2 * 1024 * 1024);
    TestHttpServer source(serving(data, false, 30));
    Transfer t = transferOf(9, QStringLiteral("03 - Song.mp3"), data, {sourceAt(source)});
    t.folder = QStringLiteral("Band/Album");
    {
        DownloadManager first;
        first.setFolders(partials.path(), music.path());
        first.setLimits(30, 256); // slow enough to stop half way
        first.add(t);
        waitUntil(
            [&] {
                const auto f = first.figures();
                return !f.empty() && f.front().received >= 512 * 1024;
            },
            20000);
        first.pause(9);
    }
    EXPECT_FALSE(QDir(music.file(QStringLiteral("Band"))).exists()) << "no folder before there is a file";
    DownloadManager second;
    second.setFolders(partials.path(), music.path());
    const Transfer* kept = second.find(9);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->folder, QStringLiteral("Band/Album"));
    second.resume(9);
    const auto complete = [&] {
        const auto f = second.figures();
        return !f.empty() && f.front().state == Transfer::Complete;
    };
    waitUntil(complete, 30000);
    ASSERT_TRUE(complete());
    EXPECT_EQ(second.figures().front().finalName, QStringLiteral("03 - Song.mp3"));
    QFile landed(music.file(QStringLiteral("Band/Album/03 - Song.mp3")));
    ASSERT_TRUE(landed.open(QIODevice::ReadOnly));
    EXPECT_EQ(landed.readAll(), data);
    EXPECT_EQ(QDir(music.path()).entryList(QDir::Files).size(), 0) << "nothing beside the folder";
}

} // namespace
