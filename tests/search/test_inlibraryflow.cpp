// SPDX-License-Identifier: GPL-3.0-or-later
// Results already in the music library, against the real engine on a local network of
// tavrin-peer nodes: marked "In Library", hidden on request, and copied as magnet links.

#include "app/frmmain.h"
#include "common/magnetlink.h"
#include "common/sha1urn.h"
#include "engine/engineloader.h"
#include "library/framedia.h"
#include "library/mediafiltermodel.h"
#include "search/frasearch.h"
#include "settings/frmoptions.h"
#include "settings/options.h"
#include "support/childnamed.h"
#include "support/engineonnetwork.h"
#include "support/localnetwork.h"
#include "support/recorderplayer.h"
#include "support/recordingdialogs.h"
#include "support/selectrows.h"
#include "support/testfolder.h"
#include "support/waituntil.h"
#include "support/windowonlocalnetwork.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <gtest/gtest.h>

namespace {

// The settings key that readyOptions prepares and that the window opens with.
const QString kProductKey = QStringLiteral("Software\\TavrinInLibraryFlow");
// The Status column text for a result that is already in the library.
const QString kInLibrary = QStringLiteral("In Library");

struct InLibraryFlowTest : WindowOnLocalNetwork {
    // The same bytes as a library file, under a name whose artist and title differ from its tags.
    QByteArray sameBytes =
        LocalNetwork::musicFile(QStringLiteral("Shelf Band"), QStringLiteral("Kept Song"), 1);
    // Shares artist and title with the library's twice.mp3, whose tags differ only in letter case,
    // so only artist and title can match it.
    QByteArray sameSong = LocalNetwork::musicFile(QStringLiteral("Shelf Band"), QStringLiteral("Twice"), 2);
    // No library file shares its bytes, artist or title, so its status stays empty.
    QByteArray newSong = LocalNetwork::musicFile(QStringLiteral("Shelf Band"), QStringLiteral("Fresh"), 3);

    void SetUp() override
    {
        // The node shares three files: the library's bytes under another name, the other copy of
        // "Twice", and the new song.
        const int node = network.addUltrapeer({{QStringLiteral("Shelf Band - Renamed.mp3"), sameBytes},
                                               {QStringLiteral("Shelf Band - Twice.mp3"), sameSong},
                                               {QStringLiteral("Shelf Band - Fresh.mp3"), newSong}});
        ASSERT_GE(node, 0);
        readyOptions(node, kProductKey);
        // The library: the first file as it is, and another copy of "Twice", its tags in
        // other letter case.
        QDir(app.path()).mkdir(QStringLiteral("My Music"));
        // Written as kept.mp3 with exactly the bytes the node shares as "Renamed", so the two
        // match by SHA-1 alone.
        app.write(QStringLiteral("My Music/kept.mp3"), sameBytes);
        app.write(QStringLiteral("My Music/twice.mp3"),
                  LocalNetwork::musicFile(QStringLiteral("SHELF band"), QStringLiteral("twice"), 9));
        openWindow(kProductKey);
        // Waits for the library hasher to go idle, so both library files are known before any
        // result is checked against them; the assert then checks that the library holds two rows.
        waitUntil([&] { return window->mediaView().hasher().Idle(); }, 20000);
        ASSERT_EQ(window->mediaView().model().rowCount(), 2);
        ASSERT_NO_FATAL_FAILURE(StartEngineAndConnect(*window));
    }

    ResultsModel& results() { return window->searchView().results(); }

    void search(int expected)
    {
        TfraSearch* view = &window->searchView();
        // A search still running is stopped and a new one begun, so the count waited on belongs to
        // this search.
        if (childNamed<QPushButton>(view, QStringLiteral("cmdSearch"))->text() ==
            QStringLiteral("Stop Search"))
            view->StopSearch();
        view->NewSearch();
        childNamed<QComboBox>(view, QStringLiteral("cmbKeywords"))->setEditText(QStringLiteral("shelf band"));
        view->StartSearch();
        waitUntil([&] { return results().rowCount() == expected; }, 15000);
        // Nothing more arrives.
        waitUntil([] { return false; }, 500);
        ASSERT_EQ(results().rowCount(), expected);
    }

    // The Status column of each title shown.
    QMap<QString, QString> statuses()
    {
        // Keyed by title, which is distinct for each of the three shared songs.
        QMap<QString, QString> shown;
        for (int row = 0; row < results().rowCount(); ++row)
            shown.insert(
                results().at(row).title,
                results().data(results().index(row, ResultsModel::StatusColumn), Qt::DisplayRole).toString());
        return shown;
    }

    void hideInLibrary(bool hide)
    {
        // Queued before ShowControlPanel opens the modal options dialog; the script sets the box
        // and presses OK, and without it the dialog would wait for input.
        dialogs.modalScripts.push_back([hide](QDialog& dialog) {
            auto& options = static_cast<TfrmOptions&>(dialog);
            childNamed<QCheckBox>(&options, QStringLiteral("chkHideInLibrary"))->setChecked(hide);
            childNamed<QPushButton>(&options, QStringLiteral("cmdOK"))->click();
        });
        window->ShowControlPanel();
    }
};

TEST_F(InLibraryFlowTest, ResultsInTheLibraryBySha1OrByArtistAndTitleSayInLibrary)
{
    ASSERT_NO_FATAL_FAILURE(search(3));
    // "Renamed" matches kept.mp3 by SHA-1, and "Twice" matches twice.mp3 by artist and title in
    // other letter case.
    const QMap<QString, QString> expected{{QStringLiteral("Renamed"), kInLibrary},
                                          {QStringLiteral("Twice"), kInLibrary},
                                          {QStringLiteral("Fresh"), QString()}};
    EXPECT_EQ(statuses(), expected);

    // Downloading one says so instead.
    TfraSearch* view = &window->searchView();
    for (int row = 0; row < results().rowCount(); ++row)
        if (results().at(row).title == QStringLiteral("Twice"))
            SelectRows(childNamed<QTableView>(view, QStringLiteral("lvwResults")), {row});
    view->DownloadSelected();
    // Once a download starts, the status column says "Downloading" in place of "In Library".
    EXPECT_EQ(statuses().value(QStringLiteral("Twice")), QStringLiteral("Downloading"));
}

TEST_F(InLibraryFlowTest, TheControlPanelCheckBoxHidesThemAndBringsThemBack)
{
    ASSERT_NO_FATAL_FAILURE(search(3));
    hideInLibrary(true);
    // Pressing OK saved the choice into the options.
    EXPECT_TRUE(options->HideInLibrary);
    EXPECT_EQ(statuses().keys(), QStringList{QStringLiteral("Fresh")});
    EXPECT_EQ(window->StatusText(1), QStringLiteral(" Search Results: 1"));

    // A new search leaves them out as they arrive.
    ASSERT_NO_FATAL_FAILURE(search(1));
    // The second search lists only "Fresh", so the two library matches are left out as they
    // arrive.
    EXPECT_EQ(statuses().keys(), QStringList{QStringLiteral("Fresh")});

    hideInLibrary(false);
    // Turning the option off lists the two hidden results again: 3 results.
    EXPECT_EQ(statuses().size(), 3);
    EXPECT_EQ(statuses().value(QStringLiteral("Renamed")), kInLibrary);
    EXPECT_EQ(window->StatusText(1), QStringLiteral(" Search Results: 3"));
}

TEST_F(InLibraryFlowTest, AHostsListStartsWithoutTheResultsTheSearchBeforeHid)
{
    ASSERT_NO_FATAL_FAILURE(search(3));
    hideInLibrary(true);
    TfraSearch* view = &window->searchView();
    ASSERT_EQ(results().rowCount(), 1);
    SelectRows(childNamed<QTableView>(view, QStringLiteral("lvwResults")), {0});
    // Browses the host of the one shown result, "Fresh"; the host shares all three files.
    view->BrowseHost();
    // The host's three files: the one not in the library is shown, the other two are hidden.
    waitUntil([&] { return results().rowCount() == 1; }, 15000);
    // Waits one more second, so any file arriving late would fail the assert.
    waitUntil([] { return false; }, 1000);
    ASSERT_EQ(results().rowCount(), 1);
    // The list says whose files it holds, and the status counts files, not search results.
    const QLabel* title = childNamed<QLabel>(view, QStringLiteral("lblResultsTitle"));
    EXPECT_TRUE(title->isVisibleTo(view));
    // The host's address on the local network begins 127.0.0.1.
    EXPECT_TRUE(title->text().startsWith(QStringLiteral("Files of 127.0.0.1:"))) << title->text().toStdString();
    EXPECT_EQ(window->StatusText(1), QStringLiteral(" Files: 1"));
    hideInLibrary(false);
    // The browse kept the files it hid, so turning the option off lists all three again.
    EXPECT_EQ(results().rowCount(), 3) << "the search's hidden results stayed behind";
    EXPECT_EQ(statuses().size(), 3);
    EXPECT_EQ(window->StatusText(1), QStringLiteral(" Files: 3"));
    // A search again lists search results, untitled.
    ASSERT_NO_FATAL_FAILURE(search(3));
    // A search hides the host title again, and the status counts search results once more.
    EXPECT_FALSE(title->isVisibleTo(view));
    EXPECT_TRUE(window->StatusText(1).startsWith(QStringLiteral(" Search Results: ")));
}

TEST_F(InLibraryFlowTest, CopyMagnetLinkOfAResultAndOfALibraryFile)
{
    ASSERT_NO_FATAL_FAILURE(search(3));
    // The expected URN is built from the SHA-1 of the shared bytes.
    const QString urn = Sha1Urn::FromDigest(QCryptographicHash::hash(newSong, QCryptographicHash::Sha1));
    TfraSearch* view = &window->searchView();
    for (int row = 0; row < results().rowCount(); ++row)
        if (results().at(row).title == QStringLiteral("Fresh"))
            SelectRows(childNamed<QTableView>(view, QStringLiteral("lvwResults")), {row});
    view->CopyMagnetLinks();
    // The magnet link carries the URN, the name the host shares, and the size in bytes.
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              MagnetLink({urn, QStringLiteral("Shelf Band - Fresh.mp3"), newSong.size()}).text());

    TfraMedia* music = &window->mediaView();
    // Library rows are mapped through the filter to the row the table shows before they are
    // selected.
    for (int row = 0; row < music->model().rowCount(); ++row)
        if (music->model().at(row).fileName == QStringLiteral("kept.mp3"))
            SelectRows(childNamed<QTableView>(music, QStringLiteral("lvwMedia")),
                       {music->filter().shownRow(row)});
    music->CopyMagnetLinks();
    // A library file's link uses its own file name, kept.mp3, not a name any host shares.
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              MagnetLink({Sha1Urn::FromDigest(QCryptographicHash::hash(sameBytes, QCryptographicHash::Sha1)),
                          QStringLiteral("kept.mp3"), sameBytes.size()})
                  .text());
}

} // namespace
