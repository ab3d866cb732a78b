// SPDX-License-Identifier: GPL-3.0-or-later
// Files copied into the music folder by hand are listed in the Music view within seconds, and
// shared as soon: the library's folder watch updates the shares too, without the Control Panel's
// OK (before, other nodes found such a file only after it). Against the real engine on a local
// network.
#include "app/frmmain.h"
#include "engine/engineloader.h"
#include "engine/gnucdna.h"
#include "library/framedia.h"
#include "library/medialistmodel.h"
#include "settings/options.h"
#include "support/engineonnetwork.h"
#include "support/localnetwork.h"
#include "support/recorderplayer.h"
#include "support/recordingdialogs.h"
#include "support/testfolder.h"
#include "support/waituntil.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

const QString kProductKey = QStringLiteral("Software\\TavrinFolderSharing");

// Whether a tavrin-peer leaf's search through the node finds a file of that name, searching again
// until it does or the time is up (a leaf's new route table may take half a minute to reach its
// ultrapeer). The window's events run between the searches, as they would in the program.
bool foundByAnotherNode(const LocalNetwork& network, int node, const QString& text, const QString& name,
                        int seconds)
{
    bool found = false;
    waitUntil(
        [&] {
            for (const QByteArray& line : network.search(node, text, 2))
                found =
                    found ||
                    QJsonDocument::fromJson(line).object().value(QStringLiteral("name")).toString() == name;
            return found;
        },
        seconds * 1000);
    return found;
}

TEST(FolderSharing, AFileCopiedIntoTheMusicFolderIsSharedWithoutTheControlPanel)
{
    LocalNetwork network(QStringLiteral(TAVRIN_PEER_PROGRAM));
    const int ultrapeer = network.addUltrapeer({});
    ASSERT_GE(ultrapeer, 0);
    TestFolder settings;
    TestFolder app;
    RecordingDialogs dialogs;
    auto options = OptionsOnLocalNetwork(settings, app, network.address(ultrapeer), kProductKey);
    options->ShareMusicFolder = true;
    QDir(app.path()).mkdir(QStringLiteral("My Music"));
    options->DownloadsPath = app.file(QStringLiteral("My Music"));
    TfrmMain window(app.path(), *options, kProductKey,
                    LibraryEngineFactory(QStringLiteral(TAVRIN_ENGINE_LIBRARY)),
                    std::make_unique<RecorderPlayer>());
    window.show();
    ASSERT_NO_FATAL_FAILURE(StartEngineAndConnect(window));
    waitUntil([&] { return !window.engine().Prefs->call(PrefsMember::ScanningShares).toBool(); }, 20000);

    const QString name = QStringLiteral("Copied Band - By Hand.mp3");
    app.write(QStringLiteral("My Music/") + name,
              LocalNetwork::musicFile(QStringLiteral("Copied Band"), QStringLiteral("By Hand"), 5));
    waitUntil([&] { return window.mediaView().model().rowCount() == 1; }, 15000);
    ASSERT_EQ(window.mediaView().model().rowCount(), 1) << "the Music view lists it";
    EXPECT_TRUE(foundByAnotherNode(network, ultrapeer, QStringLiteral("copied hand"), name, 75))
        << "another node finds it, and the Control Panel was never opened";
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

} // namespace
