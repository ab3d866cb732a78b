// SPDX-License-Identifier: GPL-3.0-or-later
// Results hidden as spam in the Search view, on a scripted engine: ordinary hosts are never
// hidden, marks are the user's, and hidden results can be shown and taken back.
#include "search/frasearch.h"
#include "support/childnamed.h"
#include "support/mainwindowfixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QItemSelectionModel>
#include <QMenu>
#include <QTableView>
#include <array>

namespace {

// The ordinary host that offered results come from unless a test names another; the tests never
// mark it, so any of its results that go hidden were hidden by a rule or by a mark on the file.
const QString kHost = QStringLiteral("127.0.0.2:6346");
// The host the tests mark as spam, or whose results echo the query or repeat one file under many
// names.
const QString kSpammer = QStringLiteral("127.0.0.9:6346");

// A SHA-1 URN made from a number below 1024, distinct by number.
QString urn(int n)
{
    // Indexing this 32-character table by n / 32 % 32 and n % 32 gives two base-32 digits, so each
    // n from 0 to 1023 gets its own ending; for example, 33 gives digits[1] twice, "BB", and 1
    // gives "AB".
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
    // Thirty 'A's plus the two digits make 32 characters after the prefix, the length of a base-32
    // SHA-1, and only the last two vary.
    return QStringLiteral("urn:sha1:") + QString(30, QLatin1Char('A')) + QLatin1Char(digits[n / 32 % 32]) +
           QLatin1Char(digits[n % 32]);
}

// The fixture finds the view's widgets and actions by object name once the engine runs, and keeps
// the identifiers that the scripted engine and the offered results use.
struct HiddenResultsTest : MainWindowFixture {
    TfraSearch* view = nullptr;
    QComboBox* cmbKeywords = nullptr;
    QTableView* lvwResults = nullptr;
    QCheckBox* chkShowHidden = nullptr;
    QMenu* popResults = nullptr;
    QAction* mnuPopResultsSpam = nullptr;
    QAction* mnuPopResultsSpamHost = nullptr;
    QAction* mnuPopResultsNotSpam = nullptr;
    // This is the identifier of the latest search; offer() sends results under it, so results
    // always belong to the search asked last.
    int32_t searchId = 0;
    // Result numbers keep counting across searches, so no two results in one test share a number.
    int32_t nextResult = 1;

    void SetUp() override
    {
        // Runs first, because the window and the scripted engine used below come from the base
        // fixture.
        MainWindowFixture::SetUp();
        startEngine();
        view = &window->searchView();
        cmbKeywords = childNamed<QComboBox>(view, QStringLiteral("cmbKeywords"));
        lvwResults = childNamed<QTableView>(view, QStringLiteral("lvwResults"));
        chkShowHidden = childNamed<QCheckBox>(view, QStringLiteral("chkShowHidden"));
        popResults = childNamed<QMenu>(view, QStringLiteral("popResults"));
        mnuPopResultsSpam = childNamed<QAction>(view, QStringLiteral("mnuPopResultsSpam"));
        mnuPopResultsSpamHost = childNamed<QAction>(view, QStringLiteral("mnuPopResultsSpamHost"));
        mnuPopResultsNotSpam = childNamed<QAction>(view, QStringLiteral("mnuPopResultsNotSpam"));
        // Told last, after every widget is found, so the view starts each test as if connected.
        view->NetworkConnected();
    }

    // A keyword search of its own engine identifier.
    void ask(const QString& query)
    {
        // Set before StartSearch, so the reply the view receives to its search call is a new
        // identifier and results of earlier searches do not mix in.
        engine.replies[QStringLiteral("Search#1")] = ++searchId;
        cmbKeywords->setEditText(query);
        view->StartSearch();
    }

    // Delivers a result with one source host, as if from the engine. Results with the same SHA-1
    // URN count as the same file, so a mark on one of them also hides later offers of that URN.
    void offer(const QString& name, int32_t size, const QString& sha1Urn, const QString& host = kHost)
    {
        ResultExtras extras;
        extras.sha1Urn = sha1Urn;
        extras.sources = {host};
        view->ResultReceived(searchId, nextResult++, name, size, 1, extras);
    }

    // Status bar panel 1 shows the visible result count, then the hidden count in brackets when
    // any result is hidden.
    QString count() const { return window->StatusText(1); }

    // Returns -1 when the name is not among the rows the model lists, for example a hidden result
    // while "show hidden" is off.
    int rowOf(const QString& name) const
    {
        for (int row = 0; row < view->results().rowCount(); ++row)
            if (view->results().at(row).fileName == name)
                return row;
        return -1;
    }

    void select(const QString& name)
    {
        // Cleared first, so the action that follows applies to this one row alone.
        lvwResults->clearSelection();
        lvwResults->selectionModel()->select(view->results().index(rowOf(name), 0),
                                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    // Reads the marks the view saves in the data folder, or returns an empty array when the file
    // cannot be opened.
    QByteArray spamFile() const
    {
        QFile file(data(QStringLiteral("spam.dat")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

// One album track: its file name, its size in bytes, and the number that urn() turns into its
// SHA-1.
struct Song {
    const char* name;
    int32_t size;
    int sha1;
};

// One host shares twelve songs of an album, three of them 961,891 bytes long. Rules that took a
// host answering many different searches for a spammer gave "0 (12 hidden)" for "glass arcade"
// after a few searches, and rules that took one size under many names for spam hid the three
// equal-length songs.
TEST_F(HiddenResultsTest, AHostWithAnAlbumIsNeverHidden)
{
    // Three tracks share 961891 bytes under different names; a rule that takes one size under many
    // names for spam would hide them.
    const Song album[] = {
        {"Glass Arcade - Long Way Down.mp3", 1302210, 1}, {"Glass Arcade - Wires.mp3", 961891, 2},
        {"Glass Arcade - Blue Hour.mp3", 961891, 3},      {"Glass Arcade - Paper Moon.mp3", 961891, 4},
        {"Glass Arcade - Night Tram.mp3", 1450012, 5},    {"Glass Arcade - Tin Roof.mp3", 1100400, 6},
        {"Glass Arcade - Lantern.mp3", 1000233, 7},       {"Glass Arcade - Ferry.mp3", 1320981, 8},
        {"Glass Arcade - Harbour.mp3", 1220931, 9},       {"Glass Arcade - Stillwater.mp3", 1190023, 10},
        {"Glass Arcade - Relay.mp3", 1088812, 11},        {"Glass Arcade - Last Light.mp3", 1277001, 12}};
    // Asks the query, then offers from kHost every track whose name contains it in any letter
    // case, so one host answers many different searches.
    const auto answer = [&](const QString& query) {
        ask(query);
        const QString words = query.toLower();
        for (const Song& song : album)
            if (QString::fromLatin1(song.name).toLower().contains(words))
                offer(QString::fromLatin1(song.name), song.size, urn(song.sha1));
    };
    answer(QStringLiteral("glass arcade"));
    EXPECT_EQ(count(), QStringLiteral(" Search Results: 12"));
    for (const char* query : {"long way down", "Glass Arcade", "wires", "blue hour", "paper moon",
                              "night tram", "lantern", "ferry", "relay"})
        answer(QString::fromLatin1(query));
    // Only "Last Light" contains the last query, "relay", so one result shows.
    EXPECT_EQ(count(), QStringLiteral(" Search Results: 1"));
    // Asked again after ten different searches answered by the same host, the album must still
    // show whole.
    answer(QStringLiteral("glass arcade"));
    EXPECT_EQ(count(), QStringLiteral(" Search Results: 12")) << "ten different searches later";
    EXPECT_EQ(view->HiddenCount(), 0);
}

TEST_F(HiddenResultsTest, MarkAsSpamMarksTheFileAndTheHostOnlyWhenAsked)
{
    ask(QStringLiteral("tidewater"));
    offer(QStringLiteral("Harbour Lights - Tidewater.mp3"), 2000000, urn(21), kSpammer);
    offer(QStringLiteral("Harbour Lights - Salt and Iron.mp3"), 2100000, urn(22), kSpammer);
    offer(QStringLiteral("Quiet Orchard - Tidewater.mp3"), 2200000, urn(23), kHost);
    select(QStringLiteral("Harbour Lights - Tidewater.mp3"));
    // Only the selected file is marked; the spammer's other file and the other host's file still
    // show, so the count is 2 shown and 1 hidden.
    view->MarkAsSpam();
    EXPECT_EQ(count(), QStringLiteral(" Search Results: 2 (1 hidden)"));
    EXPECT_GE(rowOf(QStringLiteral("Harbour Lights - Salt and Iron.mp3")), 0)
        << "the host's other file stays";
    EXPECT_TRUE(spamFile().contains(urn(21).toLatin1()));
    EXPECT_FALSE(spamFile().contains("host ")) << "the host is not marked";

    select(QStringLiteral("Harbour Lights - Salt and Iron.mp3"));
    // Marking the host also hides its remaining file: 1 shown and 2 hidden.
    view->MarkHostsAsSpam();
    EXPECT_EQ(count(), QStringLiteral(" Search Results: 1 (2 hidden)"));
    EXPECT_TRUE(spamFile().contains("host " + kSpammer.toLatin1()));
    ask(QStringLiteral("harbour lights"));
    offer(QStringLiteral("Harbour Lights - Night Tide.mp3"), 2300000, urn(24), kSpammer);
    // The counts belong to the new search: its one result comes from the marked host, so 0 shown
    // and 1 hidden.
    EXPECT_EQ(count(), QStringLiteral(" Search Results: 0 (1 hidden)")) << "all that the marked host offers";
}

TEST_F(HiddenResultsTest, HiddenResultsAreShownOnRequestAndNotSpamTakesTheMarkBack)
{
    ask(QStringLiteral("band - song"));
    // Named exactly as the query was typed; it goes hidden without any mark, which the count below
    // shows.
    offer(QStringLiteral("band - song.mp3"), 4000000, urn(31), kSpammer); // the query echoed
    offer(QStringLiteral("Band - Song (live).mp3"), 4100000, urn(32), kHost);
    offer(QStringLiteral("Band - Song (demo).mp3"), 4200000, urn(33), kHost);
    select(QStringLiteral("Band - Song (demo).mp3"));
    view->MarkAsSpam();
    // Only the demo is marked, yet 2 are hidden: the demo and the echoed query; only the live
    // version shows.
    EXPECT_EQ(count(), QStringLiteral(" Search Results: 1 (2 hidden)"));
    EXPECT_EQ(view->results().rowCount(), 1);

    // Shown, the hidden results are greyed and say why; the count stays.
    chkShowHidden->click();
    EXPECT_TRUE(chkShowHidden->isChecked());
    ASSERT_EQ(view->results().rowCount(), 3);
    EXPECT_EQ(count(), QStringLiteral(" Search Results: 1 (2 hidden)"));
    const int echo = rowOf(QStringLiteral("band - song.mp3"));
    ASSERT_GE(echo, 0);
    const QModelIndex status = view->results().index(echo, ResultsModel::StatusColumn);
    EXPECT_EQ(status.data().toString(), QStringLiteral("Spam"));
    EXPECT_FALSE(status.data(Qt::ToolTipRole).toString().isEmpty());
    EXPECT_TRUE(view->results()
                    .index(rowOf(QStringLiteral("Band - Song (live).mp3")), ResultsModel::StatusColumn)
                    .data()
                    .toString()
                    .isEmpty());
    // A result arriving while they are shown is listed greyed too.
    offer(QStringLiteral("Band - Song (demo).mp3"), 4200000, urn(33), kSpammer);
    // The same URN as the marked demo, from another host, is hidden as it arrives: 4 rows listed
    // and 3 hidden.
    EXPECT_EQ(view->results().rowCount(), 4);
    EXPECT_EQ(count(), QStringLiteral(" Search Results: 1 (3 hidden)"));

    // "Not Spam" on a marked file takes the mark back, in the file too; on a result a rule hid,
    // it trusts its host.
    select(QStringLiteral("Band - Song (demo).mp3"));
    view->NotSpam();
    // Lifting the URN mark shows both demo copies; the echo, which a rule hid, stays hidden: 3
    // shown and 1 hidden.
    EXPECT_EQ(count(), QStringLiteral(" Search Results: 3 (1 hidden)"));
    EXPECT_FALSE(spamFile().contains(urn(33).toLatin1()));
    select(QStringLiteral("band - song.mp3"));
    // On the rule-hidden echo, Not Spam trusts kSpammer, so all 4 results show.
    view->NotSpam();
    EXPECT_EQ(count(), QStringLiteral(" Search Results: 4"));

    // Turned off, hidden results leave the list again.
    select(QStringLiteral("Band - Song (live).mp3"));
    view->MarkAsSpam();
    // Turns the box back off, so the newly marked live version leaves the list.
    chkShowHidden->click();
    EXPECT_EQ(view->results().rowCount(), 3);
    EXPECT_EQ(count(), QStringLiteral(" Search Results: 3 (1 hidden)"));
    EXPECT_EQ(rowOf(QStringLiteral("Band - Song (live).mp3")), -1);
}

TEST_F(HiddenResultsTest, TheMenuOffersWhatFitsTheSelection)
{
    ask(QStringLiteral("band - song"));
    offer(QStringLiteral("band - song.mp3"), 4000000, urn(41), kSpammer);
    offer(QStringLiteral("Band - Song (live).mp3"), 4100000, urn(42), kHost);
    // Hidden results must be listed, so that the hidden echo can be selected.
    view->SetShowHidden(true);
    const auto menuFor = [&](const QString& name) {
        select(name);
        // Emitted directly, as a right click would be, so the view sets each action's state for
        // the selection; the menu is hidden straight after, leaving only those states to read.
        emit lvwResults->customContextMenuRequested({1, 1});
        popResults->hide();
        // In order: Mark As Spam, Mark Host As Spam, Not Spam.
        return std::array<bool, 3>{mnuPopResultsSpam->isEnabled(), mnuPopResultsSpamHost->isEnabled(),
                                   mnuPopResultsNotSpam->isEnabled()};
    };
    // A hidden result offers only Not Spam, and a shown one offers only the two marks.
    EXPECT_EQ(menuFor(QStringLiteral("band - song.mp3")), (std::array<bool, 3>{false, false, true}));
    EXPECT_EQ(menuFor(QStringLiteral("Band - Song (live).mp3")), (std::array<bool, 3>{true, true, false}));
}

// A spammer that names its one file after every query is caught at the third name, and its
// results hidden earlier in the search too.
TEST_F(HiddenResultsTest, OneFileUnderManyNamesIsHidden)
{
    // Each search gets the spammer's one file, URN 51 at 3333333 bytes, under a name built from
    // the query, beside an ordinary song from kHost.
    for (const char* query : {"rain", "snow", "fog"}) {
        ask(QString::fromLatin1(query));
        offer(QStringLiteral("%1 - %1 (club mix).mp3").arg(QString::fromLatin1(query)), 3333333, urn(51),
              kSpammer);
        // Adding the query's first character keeps each ordinary song distinct in size and URN:
        // 'r' gives 3100114 and urn(114), 's' 3100115, 'f' 3100102.
        offer(QStringLiteral("Weather Band - %1.mp3").arg(QString::fromLatin1(query)), 3100000 + query[0],
              urn(query[0]), kHost);
    }
    // Only the fog search is counted: its Weather Band song shows, and the third name of the one
    // file is hidden.
    EXPECT_EQ(count(), QStringLiteral(" Search Results: 1 (1 hidden)"));
    EXPECT_GE(rowOf(QStringLiteral("Weather Band - fog.mp3")), 0);
}

} // namespace
