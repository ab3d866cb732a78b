// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/formatting.h"
#include "downloads/fradownloads.h"
#include "search/frasearch.h"
#include "support/childnamed.h"
#include "support/mainwindowfixture.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>

namespace {

// Drives the search view's result list through its public slots and checks which results become
// rows, how rows are shown, sorted and updated, and how selected rows start downloads. Each test
// first runs search, which fills the entry widgets and starts a search that the engine answers
// with id 3. It then hands results to the view one at a time with feed, whose return value says
// whether the view kept the result. SetUp finds the widget pointers by object name, so renaming a
// widget in the view breaks every test here. The download tests set the engine's replies by call
// name and compare the calls it records.
struct ResultsTest : MainWindowFixture {
    TfraSearch* view = nullptr;
    QRadioButton* radSearchKeywords = nullptr;
    QRadioButton* radSearchArtist = nullptr;
    QRadioButton* radSearchSong = nullptr;
    QComboBox* cmbKeywords = nullptr;
    QComboBox* cmbArtists = nullptr;
    QComboBox* cmbSongArtists = nullptr;
    QLineEdit* txtSongTitle = nullptr;
    QCheckBox* chkMatchArtist = nullptr;
    QCheckBox* chkMatchSong = nullptr;
    QPushButton* cmdSearch = nullptr;
    QTableView* lvwResults = nullptr;
    // Result id for the next feed. It starts at 1, so the first result fed in a test has id 1,
    // which UpdatesStarsSortingAndStoppedSearches relies on as first.
    int32_t nextResult = 1;

    void SetUp() override
    {
        MainWindowFixture::SetUp();
        startEngine();
        view = &window->searchView();
        radSearchKeywords = childNamed<QRadioButton>(view, QStringLiteral("radSearchKeywords"));
        radSearchArtist = childNamed<QRadioButton>(view, QStringLiteral("radSearchArtist"));
        radSearchSong = childNamed<QRadioButton>(view, QStringLiteral("radSearchSong"));
        cmbKeywords = childNamed<QComboBox>(view, QStringLiteral("cmbKeywords"));
        cmbArtists = childNamed<QComboBox>(view, QStringLiteral("cmbArtists"));
        cmbSongArtists = childNamed<QComboBox>(view, QStringLiteral("cmbSongArtists"));
        txtSongTitle = childNamed<QLineEdit>(view, QStringLiteral("txtSongTitle"));
        chkMatchArtist = childNamed<QCheckBox>(view, QStringLiteral("chkMatchArtist"));
        chkMatchSong = childNamed<QCheckBox>(view, QStringLiteral("chkMatchSong"));
        cmdSearch = childNamed<QPushButton>(view, QStringLiteral("cmdSearch"));
        lvwResults = childNamed<QTableView>(view, QStringLiteral("lvwResults"));
        // Every StartSearch gets search id 3 from the engine. That is the id feed passes to
        // ResultReceived, and the one the download tests' reply keys such as Search#16(3,1) carry.
        engine.replies[QStringLiteral("Search#1")] = int32_t(3);
        // The view starts disconnected; connecting here lets search start a search in every test.
        view->NetworkConnected();
    }

    // mode indexes the three radio buttons: 0 keywords, 1 artist, 2 song. Every entry is filled
    // whatever the mode: the keyword box gets a fixed non-empty text so keyword searches have
    // keys, and the same artist goes to both artist boxes.
    void search(int mode, const QString& artist = {}, const QString& title = {})
    {
        QRadioButton* buttons[] = {radSearchKeywords, radSearchArtist, radSearchSong};
        buttons[mode]->click();
        cmbKeywords->setEditText(QStringLiteral("anything"));
        cmbArtists->setEditText(artist);
        cmbSongArtists->setEditText(artist);
        txtSongTitle->setText(title);
        // Calling StartSearch directly starts a search even while one runs, whereas clicking
        // cmdSearch during a search stops it.
        view->StartSearch();
    }

    // Feeds one result; true when it became a row.
    bool feed(const QString& name, int32_t size = 500000, int32_t hosts = 1)
    {
        // A kept result adds exactly one row, so comparing counts tells kept from dropped. The ids
        // from nextResult keep each fed result distinct even when the same name is fed twice.
        const int before = view->results().rowCount();
        view->ResultReceived(3, nextResult++, name, size, hosts);
        return view->results().rowCount() == before + 1;
    }
};

// A name is split at its dash into artist and title after underscores become spaces. The stored
// file name is rebuilt from the two parts around a spaced dash.
TEST_F(ResultsTest, NamesSizesAndTheOneDash)
{
    search(0);
    EXPECT_TRUE(feed(QStringLiteral("Some_Band_-_Some_Song.mp3")));
    EXPECT_EQ(view->results().at(0).artist, QStringLiteral("Some Band"));
    EXPECT_EQ(view->results().at(0).title, QStringLiteral("Some Song"));
    EXPECT_EQ(view->results().at(0).fileName, QStringLiteral("Some Band - Some Song.mp3"));
    // Per the table, .mp3 is matched without regard to case and other extensions are dropped.
    // Exactly one dash is needed, with a non-empty artist; a folder prefix is removed, and a dash
    // without spaces still splits. The last name is 122 + 3 + 4 = 129 characters, one over the
    // longest kept below.
    const std::pair<QString, bool> names[] = {
        {"Band - Song.MP3", true},        {"Band - Song.wma", false},
        {"No dash here.mp3", false},      {"A - B - C.mp3", false},
        {" - Song.mp3", false},           {"C:\\share\\Band - Song.mp3", true},
        {"Band-Song.mp3", true},          {QString(122, QLatin1Char('x')) + " - .mp3", false}};
    for (const auto& [name, kept] : names)
        EXPECT_EQ(feed(name), kept) << name.toStdString();
    // Sizes below 102400 bytes (100 × 1024) are dropped; 102400 itself is kept.
    EXPECT_FALSE(feed(QStringLiteral("A - B.mp3"), 102399));
    EXPECT_TRUE(feed(QStringLiteral("A - B.mp3"), 102400));
    // 4 + 120 + 4 = 128 characters, the longest name kept; the assert guards that arithmetic.
    const QString longName = QStringLiteral("A - ") + QString(120, QLatin1Char('b')) + QStringLiteral(".mp3");
    ASSERT_EQ(longName.size(), 128);
    EXPECT_TRUE(feed(longName));
    // One more character makes 129, which is dropped.
    EXPECT_FALSE(feed(QLatin1Char('x') + longName));
    // Status bar field 1 counts only the rows kept, not the results dropped.
    EXPECT_EQ(window->StatusText(1),
              QStringLiteral(" Search Results: %1").arg(view->results().rowCount()));
}

// Artist mode compares a result's artist with the artist entry, and song mode compares titles. The
// match check boxes take effect on the next result fed, even in the middle of a search.
TEST_F(ResultsTest, ArtistAndSongModes)
{
    search(1, QStringLiteral("beat"));
    EXPECT_TRUE(feed(QStringLiteral("The Beatles - Help.mp3")));
    // With exact artist matching on, part of the name no longer matches; the next search shows
    // that the whole name still matches in lowercase, so case is ignored.
    chkMatchArtist->setChecked(true);
    EXPECT_FALSE(feed(QStringLiteral("The Beatles - Help.mp3")));
    search(1, QStringLiteral("the beatles"));
    EXPECT_TRUE(feed(QStringLiteral("The Beatles - Help.mp3")));

    // The typed title is contained in Help Me, so without exact song matching the result is kept
    // even though the artist differs.
    search(2, QStringLiteral("Nobody"), QStringLiteral("help"));
    EXPECT_TRUE(feed(QStringLiteral("Anyone - Help Me.mp3"))) << "the artist is not compared";
    chkMatchSong->setChecked(true);
    EXPECT_FALSE(feed(QStringLiteral("Anyone - Help Me.mp3")));
    // Exact song matching ignores case: HELP equals the typed title.
    EXPECT_TRUE(feed(QStringLiteral("NOBODY - HELP.mp3")));

    // Switching to the artist mode during a keyword search drops later results.
    search(0);
    radSearchArtist->click();
    EXPECT_FALSE(feed(QStringLiteral("The Beatles - Help.mp3")));
}

// Checks that host counts update in place and map to star pictures, and that header clicks sort
// the rows while later results are appended unsorted. It also checks that a stopped search takes
// no more results or host updates.
TEST_F(ResultsTest, UpdatesStarsSortingAndStoppedSearches)
{
    search(0);
    // The tester checks every signal and index the model emits for the rest of the test and aborts
    // on the first inconsistency, so sorting and appending must keep the model's bookkeeping
    // consistent.
    QAbstractItemModelTester tester(&view->results(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    feed(QStringLiteral("B - b.mp3"), 200000, 4);
    feed(QStringLiteral("a - a.mp3"), 300000, 60);
    feed(QStringLiteral("C - c.mp3"), 150000, 9);
    // The first result fed, B - b with 4 hosts, has result id 1.
    const int32_t first = 1;
    EXPECT_EQ(ResultsModel::availabilityPicture(4), 0);
    // Raising B from 4 to 5 hosts moves it from picture 0 to picture 1, which the availability
    // column reports under Qt::UserRole.
    view->ResultUpdated(3, first, 5);
    EXPECT_EQ(view->results().at(0).hosts, 5);
    EXPECT_EQ(view->results().data(view->results().index(0, ResultsModel::AvailabilityColumn), Qt::UserRole), 1);
    // One host has a (hollow) star of its own, so it is told from two.
    const std::pair<int, int> pictures[] = {{1, ResultsModel::OneHostPicture}, {2, 0}, {4, 0}, {5, 1}, {9, 1}, {10, 2}, {19, 2}, {20, 3}, {49, 3}, {50, 4}};
    for (const auto& [hosts, picture] : pictures)
        EXPECT_EQ(ResultsModel::availabilityPicture(hosts), picture) << hosts;

    // The first click on the hosts column sorts with the most hosts first: a (60), C (9), B (5). A
    // second click reverses the order, putting B first.
    view->results().columnClicked(ResultsModel::HostsColumn);
    EXPECT_EQ(view->results().sortState(), -5);
    EXPECT_EQ(view->results().at(0).hosts, 60) << "most hosts first";
    view->results().columnClicked(ResultsModel::HostsColumn);
    EXPECT_EQ(view->results().at(0).hosts, 5);
    // Titles sort a, b, c, so a comes first.
    view->results().columnClicked(ResultsModel::TitleColumn);
    EXPECT_EQ(view->results().at(0).title, QStringLiteral("a"));
    // By title, 0 would come first, but a result arriving after the sort lands at the end, row 3.
    feed(QStringLiteral("0 - 0.mp3"));
    EXPECT_EQ(view->results().at(3).title, QStringLiteral("0")) << "appended, not sorted in";

    // While a search runs this button reads Stop Search, so the click stops the search.
    cmdSearch->click(); // Stop Search
    EXPECT_FALSE(feed(QStringLiteral("D - d.mp3")));
    view->ResultUpdated(3, first, 99);
    // Sorting has moved the rows, so the first result is found by its search and result ids. The
    // update to the stopped search must not set its hosts to 99.
    EXPECT_NE(view->results().at(view->results().find(3, first)).hosts, 99);
}

// Selected rows are downloaded in row order. For each row the view asks the engine for a handle
// with Search#16(search id, result id), then makes the Download#4, #6 and #5 calls on that handle.
// A failing call throws AutomationError out of DownloadSelected before the later rows are reached.
TEST_F(ResultsTest, DownloadSelectedStartsEachAndStopsAtAFailure)
{
    search(0);
    for (const char* name : {"A - 1.mp3", "A - 2.mp3", "A - 3.mp3"})
        feed(QString::fromLatin1(name));
    // Result 1 maps to handle 70, whose name and size replies let its download row be created.
    engine.replies[QStringLiteral("Search#16(3,1)")] = int32_t(70);
    engine.replies[QStringLiteral("Download#4(70)")] = QStringLiteral("A - 1.mp3");
    engine.replies[QStringLiteral("Download#6(70)")] = int32_t(500000);
    // The handle request for result 2 throws, so result 3 is not reached.
    engine.failing.insert(QStringLiteral("Search#16(3,2)"));
    // With this option on, the modal Legal Notice dialog is expected as the last one shown.
    options->ShowLegalNotice = true;
    for (int row : {0, 1, 2})
        lvwResults->selectionModel()->select(view->results().index(row, 0),
                                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Drops the calls made while feeding, so only the download's calls are compared.
    engine.calls.clear();
    EXPECT_THROW(view->DownloadSelected(), AutomationError);
    EXPECT_EQ(dialogs.shown.last(), QStringLiteral("modal|Legal Notice"));
    EXPECT_EQ(engine.calls, (QStringList{"Search#16(3,1)", "Download#4(70)", "Download#6(70)",
                                         "Download#5(70)", "Search#16(3,2)"}));
    EXPECT_EQ(view->results().at(0).status, QStringLiteral("Downloading"));
    // Row 1 reads Downloading although its Search#16 call threw; row 2 was not reached and keeps
    // an empty status.
    EXPECT_EQ(view->results().at(1).status, QStringLiteral("Downloading"));
    EXPECT_TRUE(view->results().at(2).status.isEmpty());
    // The failure does not clear the selection.
    EXPECT_EQ(lvwResults->selectionModel()->selectedRows().size(), 3);
    // Only the first result made a download row, left Pending, and status field 2 counts it.
    ASSERT_EQ(window->downloadsView().downloads().rowCount(), 1);
    EXPECT_EQ(window->downloadsView().downloads().at(0).status, DownloadStatus::Pending);
    EXPECT_EQ(window->StatusText(2), QStringLiteral(" Downloads: 1"));
}

} // namespace

namespace {

// Enter on a result downloads the selected results, as a double click does (it did nothing).
TEST_F(ResultsTest, EnterOnAResultDownloadsIt)
{
    // Two results with ids 1 and 2. Only the second row is made current and selected, so Return
    // must download that row alone.
    search(0);
    for (const char* name : {"A - 1.mp3", "A - 2.mp3"})
        feed(QString::fromLatin1(name));
    // Result 2 of search 3 maps to handle 71.
    engine.replies[QStringLiteral("Search#16(3,2)")] = int32_t(71);
    engine.replies[QStringLiteral("Download#4(71)")] = QStringLiteral("A - 2.mp3");
    engine.replies[QStringLiteral("Download#6(71)")] = int32_t(500000);
    lvwResults->selectionModel()->setCurrentIndex(view->results().index(1, ResultsModel::TitleColumn),
                                                  QItemSelectionModel::ClearAndSelect |
                                                      QItemSelectionModel::Rows);
    engine.calls.clear();
    QTest::keyClick(lvwResults, Qt::Key_Return);
    // Filtered to handle requests, since a download also makes other calls.
    EXPECT_EQ(engine.callsStartingWith(QStringLiteral("Search#16")), QStringList{"Search#16(3,2)"});
    EXPECT_EQ(view->results().at(1).status, QStringLiteral("Downloading"));
    EXPECT_TRUE(view->results().at(0).status.isEmpty());
    ASSERT_EQ(window->downloadsView().downloads().rowCount(), 1);
}

// ResultReceived takes optional extras. A bit rate or length of 0 shows as an empty cell, and
// these columns sort by the stored numbers.
TEST_F(ResultsTest, BitRateAndLengthColumnsShowWhatIsKnownAndSortByNumber)
{
    search(0);
    const struct {
        const char* name;
        int32_t bitRate;
        int32_t seconds;
    } songs[] = {{"A - Slow.mp3", 96, 605}, {"B - Unknown.mp3", 0, 0}, {"C - Fine.mp3", 320, 75}, {"D - Mid.mp3", 128, 9}};
    for (const auto& s : songs) {
        ResultExtras extras;
        extras.bitRate = s.bitRate;
        extras.seconds = s.seconds;
        // Fed directly instead of through feed so the extras can be passed; rows follow feed
        // order: Slow, Unknown, Fine, Mid.
        view->ResultReceived(3, nextResult++, QString::fromLatin1(s.name), 500000, 1, extras);
    }
    ResultsModel& model = view->results();
    ASSERT_EQ(model.rowCount(), 4);
    const auto text = [&](int row, int column) { return model.data(model.index(row, column), Qt::DisplayRole).toString(); };
    EXPECT_EQ(text(0, ResultsModel::BitRateColumn), QStringLiteral("96 kbps"));
    EXPECT_EQ(text(0, ResultsModel::LengthColumn), FormatDuration(605));
    EXPECT_EQ(text(1, ResultsModel::BitRateColumn), QString()) << "unknown is empty";
    EXPECT_EQ(text(1, ResultsModel::LengthColumn), QString());
    const auto titles = [&] {
        QStringList all;
        for (int row = 0; row < model.rowCount(); ++row)
            all << model.at(row).title;
        return all;
    };
    // By number, not by text: "96 kbps" before "128 kbps", 9 s before 75 s.
    model.columnClicked(ResultsModel::BitRateColumn);
    // Ascending bit rates 0, 96, 128, 320, with the unknown 0 first; here a first click sorts
    // ascending, unlike the hosts column.
    EXPECT_EQ(titles(), (QStringList{"Unknown", "Slow", "Mid", "Fine"}));
    model.columnClicked(ResultsModel::LengthColumn);
    // Ascending seconds: 0, 9, 75, 605.
    EXPECT_EQ(titles(), (QStringList{"Unknown", "Mid", "Fine", "Slow"}));
    model.columnClicked(ResultsModel::LengthColumn);
    // A second click on the same column reverses the order.
    EXPECT_EQ(titles(), (QStringList{"Slow", "Fine", "Mid", "Unknown"}));
}

} // namespace
