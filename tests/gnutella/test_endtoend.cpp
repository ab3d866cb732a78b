// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/frmmain.h"
#include "downloads/fradownloads.h"
#include "engine/engineloader.h"
#include "engine/gnucdna.h"
#include "gnutella/protocol/base32.h"
#include "library/framedia.h"
#include "library/mpvplayer.h"
#include "search/frasearch.h"
#include "settings/options.h"
#include "support/childnamed.h"
#include "support/engineonnetwork.h"
#include "support/localnetwork.h"
#include "support/recordingdialogs.h"
#include "support/selectrows.h"
#include "support/testfolder.h"
#include "support/waituntil.h"

#include <QComboBox>
#include <QCryptographicHash>
#include <QTableView>
#include <gtest/gtest.h>

namespace {

// The whole road on a local network: search in the Search view, download, the file verified in
// the music folder and the library, then played to its end.
TEST(EndToEnd, SearchDownloadLibraryAndPlay)
{
    LocalNetwork network(QStringLiteral(TAVRIN_PEER_PROGRAM));
    const QByteArray song = LocalNetwork::musicFile(QStringLiteral("Road Band"), QStringLiteral("Long Road"), 5);
    // About a second and a half of audio, over 102,400 bytes so the Search view lists it.
    const QMap<QString, QByteArray> files{{QStringLiteral("Road Band - Long Road.mp3"), song}};
    // Node b links to a, and both share the same file, so a search through b gets hits from two
    // hosts for one file.
    const int a = network.addUltrapeer(files);
    const int b = network.addUltrapeer(files, {a});
    ASSERT_GE(b, 0);

    TestFolder settings;
    TestFolder app;
    // The settings and the app data live in throwaway folders, and the engine is pointed at node
    // b's address.
    const std::unique_ptr<TOptions> options =
        OptionsOnLocalNetwork(settings, app, network.address(b), QStringLiteral("Software\\TavrinEndToEnd"));
    RecordingDialogs dialogs;
    auto player = std::make_unique<MpvPlayer>(QStringLiteral("null"));
    // The play step at the end needs a working player, so the test stops here if none loads.
    ASSERT_TRUE(player->available());
    TfrmMain window(app.path(), *options, QStringLiteral("Software\\TavrinEndToEnd"),
                    LibraryEngineFactory(QStringLiteral(TAVRIN_ENGINE_LIBRARY)), std::move(player));
    window.show();
    ASSERT_NO_FATAL_FAILURE(StartEngineAndConnect(window));
    EXPECT_EQ(window.StatusText(0), QStringLiteral(" Connected"));

    TfraSearch* search = &window.searchView();
    childNamed<QComboBox>(search, QStringLiteral("cmbKeywords"))->setEditText(QStringLiteral("road"));
    search->StartSearch();
    // Hits from a and b arrive separately, so the row can show one host before the second merges
    // into it; the wait covers both.
    waitUntil([&] { return search->results().rowCount() == 1 && search->results().at(0).hosts == 2; });
    ASSERT_EQ(search->results().rowCount(), 1);
    EXPECT_EQ(search->results().at(0).artist, QStringLiteral("Road Band"));
    EXPECT_EQ(search->results().at(0).hosts, 2);
    // What the engine tells beyond name, size and hosts reaches the row.
    const QByteArray sha1 = QCryptographicHash::hash(song, QCryptographicHash::Sha1);
    // The URN is the Base32 form of the raw 20-byte SHA-1 of the exact bytes shared, so a match
    // shows that the hash reached the row unchanged.
    EXPECT_EQ(search->results().at(0).sha1Urn, QStringLiteral("urn:sha1:") + QString::fromLatin1(gnutella::Base32Encode(sha1)));
    QStringList hosts = search->results().at(0).sources;
    // The order of sources depends on which hit arrived first, so both lists are sorted before
    // they are compared.
    hosts.sort();
    QStringList expected{network.address(a), network.address(b)};
    expected.sort();
    EXPECT_EQ(hosts, expected);

    SelectRows(childNamed<QTableView>(search, QStringLiteral("lvwResults")), {0});
    search->DownloadSelected();
    TfraDownloads* downloads = &window.downloadsView();
    ASSERT_EQ(downloads->downloads().rowCount(), 1);
    // A transfer between real processes takes longer than the default wait, so this wait allows 20
    // seconds.
    waitUntil([&] { return downloads->downloads().at(0).status == DownloadStatus::Complete; }, 20000);
    ASSERT_EQ(downloads->downloads().at(0).status, DownloadStatus::Complete);

    TfraMedia* media = &window.mediaView();
    const QString music = app.file(QStringLiteral("My Music"));
    // A completed download lands under the app folder's "My Music" with the shared file name; the
    // byte comparison shows it was not altered.
    QFile landed(music + QStringLiteral("/Road Band - Long Road.mp3"));
    ASSERT_TRUE(landed.open(QIODevice::ReadOnly));
    EXPECT_EQ(landed.readAll(), song);
    int row = -1;
    // No row position is assumed for the downloaded file in the library, so the rows are scanned
    // by file name.
    for (int i = 0; i < media->model().rowCount(); ++i)
        if (media->model().at(i).fileName == QStringLiteral("Road Band - Long Road.mp3"))
            row = i;
    ASSERT_GE(row, 0);
    EXPECT_EQ(media->model().at(row).title, QStringLiteral("Long Road"));
    EXPECT_EQ(media->model().at(row).artist, QStringLiteral("Road Band"));

    SelectRows(childNamed<QTableView>(media, QStringLiteral("lvwMedia")), {row});
    media->ToolCommand(commandNumber(MediaCommand::PlayOrStop));
    // While a track plays, the window title carries its artist and title.
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Tavrin - Road Band - Long Road"));
    // The title returning to plain "Tavrin" marks the end of playback; 20 seconds leaves room
    // beyond the audio's length.
    waitUntil([&] { return window.windowTitle() == QStringLiteral("Tavrin"); }, 20000);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Tavrin")) << "played to its end";
    EXPECT_FALSE(media->IsPlaying());
}

} // namespace
