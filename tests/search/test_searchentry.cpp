// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/fileutils.h"
#include "search/frasearch.h"
#include "support/childnamed.h"
#include "support/mainwindowfixture.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

// Checks the search view's entry widgets: prompt texts and enabled states, what each mode sends to
// the engine, and when an entry is refused. It also covers how Enter and the Search button start,
// restart and stop searches, and how the entry histories grow, are saved and are reloaded. SetUp
// finds the widgets by object name and makes the engine answer Search#1 with search id 11, but
// leaves the view disconnected. Each test that searches therefore calls NetworkConnected first.
// historyOf lists a combo box's items in order, newest first, as AddToHistory inserts them.
struct SearchEntryTest : MainWindowFixture {
    TfraSearch* view = nullptr;
    QComboBox* cmbKeywords = nullptr;
    QComboBox* cmbArtists = nullptr;
    QComboBox* cmbSongArtists = nullptr;
    QLineEdit* txtSongTitle = nullptr;
    QPushButton* cmdSearch = nullptr;
    QPushButton* cmdSearchMore = nullptr;
    QRadioButton* radSearchSong = nullptr;

    void SetUp() override
    {
        MainWindowFixture::SetUp();
        startEngine();
        view = &window->searchView();
        cmbKeywords = childNamed<QComboBox>(view, QStringLiteral("cmbKeywords"));
        cmbArtists = childNamed<QComboBox>(view, QStringLiteral("cmbArtists"));
        cmbSongArtists = childNamed<QComboBox>(view, QStringLiteral("cmbSongArtists"));
        txtSongTitle = childNamed<QLineEdit>(view, QStringLiteral("txtSongTitle"));
        cmdSearch = childNamed<QPushButton>(view, QStringLiteral("cmdSearch"));
        cmdSearchMore = childNamed<QPushButton>(view, QStringLiteral("cmdSearchMore"));
        radSearchSong = childNamed<QRadioButton>(view, QStringLiteral("radSearchSong"));
        // The Search#1 reply becomes currentSearchId, and later calls such as Search#2(11) and
        // Search#7(11) carry that id.
        engine.replies[QStringLiteral("Search#1")] = int32_t(11);
    }
    QStringList historyOf(QComboBox* box)
    {
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            items << box->itemText(i);
        return items;
    }
};

// Before any connection the boxes show prompt texts, both search buttons are off, and keyword mode
// is the starting mode with only its entry enabled.
TEST_F(SearchEntryTest, StartsWithPromptsAndNoConnection)
{
    EXPECT_EQ(cmbKeywords->currentText(), QStringLiteral("Enter keywords"));
    EXPECT_EQ(cmbArtists->currentText(), QStringLiteral("Enter artist name"));
    EXPECT_EQ(txtSongTitle->text(), QStringLiteral("Enter song title"));
    EXPECT_FALSE(cmdSearch->isEnabled());
    EXPECT_FALSE(cmdSearchMore->isEnabled());
    EXPECT_TRUE(cmbKeywords->isEnabled());
    EXPECT_FALSE(cmbArtists->isEnabled());
    // Song mode is mode 2 and swaps which entries are enabled.
    radSearchSong->click();
    EXPECT_EQ(view->searchMode(), 2);
    EXPECT_TRUE(txtSongTitle->isEnabled());
    EXPECT_FALSE(cmbKeywords->isEnabled());
}

TEST_F(SearchEntryTest, KeywordSearchSendsTheTrimmedQueryAndKeepsHistory)
{
    view->NetworkConnected();
    // The spaces and tab around the text are trimmed before sending, and the trimmed text is what
    // enters the history.
    cmbKeywords->setEditText(QStringLiteral("  Beatles \t"));
    cmdSearch->click();
    EXPECT_EQ(engine.calls, QStringList{QStringLiteral("Search#1(\"Beatles\")")});
    EXPECT_EQ(view->currentSearchId(), 11);
    EXPECT_EQ(cmdSearch->text(), QStringLiteral("Stop Search"));
    EXPECT_TRUE(cmdSearchMore->isEnabled());
    EXPECT_EQ(window->StatusText(1), QStringLiteral(" Search Results: 0"));
    EXPECT_EQ(historyOf(cmbKeywords), QStringList{QStringLiteral("Beatles")});

    // Enter while running ends the search and starts anew; "Stop Search" only stops.
    engine.calls.clear();
    // This differs from the history entry only by case.
    cmbKeywords->setEditText(QStringLiteral("beatles"));
    QTest::keyClick(cmbKeywords->lineEdit(), Qt::Key_Return);
    // The running search 11 is ended with Search#2 before the new one starts.
    EXPECT_EQ(engine.calls, (QStringList{"Search#2(11)", "Search#1(\"beatles\")"}));
    // No second entry is added, so history matching ignores case and the older spelling stays.
    EXPECT_EQ(historyOf(cmbKeywords), QStringList{QStringLiteral("Beatles")});
    engine.calls.clear();
    // The button now reads Stop Search; clicking it sends only Search#7 for the running id.
    cmdSearch->click();
    EXPECT_EQ(engine.calls, QStringList{QStringLiteral("Search#7(11)")});
    EXPECT_EQ(cmdSearch->text(), QStringLiteral("Search"));
    EXPECT_FALSE(cmdSearchMore->isEnabled());
    // The id is kept after stopping, which lets Search More extend this search later.
    EXPECT_EQ(view->currentSearchId(), 11);

    // After a disconnect and a reconnect the stopped search can be extended.
    view->NetworkDisconnected();
    EXPECT_FALSE(cmdSearch->isEnabled());
    // Reconnecting enables Search More again because a stopped search id is still held.
    view->NetworkConnected();
    EXPECT_TRUE(cmdSearchMore->isEnabled());
    engine.calls.clear();
    // SearchPaused sends Search#7 and then Search#36 for the held id, in that order.
    view->SearchPaused();
    EXPECT_EQ(engine.calls, (QStringList{"Search#7(11)", "Search#36(11)"}));
}

// The first click sends the keyword prompt, which counts as empty. Song mode needs both artist and
// title, so the missing title and then the missing artist are each refused: three messages and no
// engine calls.
TEST_F(SearchEntryTest, RefusedEntriesShowTheMessage)
{
    view->NetworkConnected();
    cmdSearch->click();
    radSearchSong->click();
    cmbSongArtists->setEditText(QStringLiteral("Abba"));
    txtSongTitle->setText(QString());
    cmdSearch->click();
    cmbSongArtists->setEditText(QString());
    txtSongTitle->setText(QStringLiteral("Waterloo"));
    cmdSearch->click();
    EXPECT_EQ(dialogs.shown.count(QStringLiteral("information|Information|Please enter your search keys.")), 3);
    EXPECT_TRUE(engine.calls.isEmpty());

    // Return in the title box is taken by the view and refused again; the clear below discards
    // that message.
    QTest::keyClick(txtSongTitle, Qt::Key_Return); // consumed, and still refused
    view->NetworkDisconnected();
    dialogs.shown.clear();
    // While disconnected, Return shows no message.
    QTest::keyClick(txtSongTitle, Qt::Key_Return);
    EXPECT_TRUE(dialogs.shown.isEmpty()) << "Enter starts nothing while disconnected";
}

TEST_F(SearchEntryTest, ComboBoxesClearTheirPromptOnFocusAndTakeEnter)
{
    // An editable combo box receives the focus and the keys for its line edit.
    view->NetworkConnected();
    // The focus event goes to the combo box itself, not its line edit, and must still clear the
    // prompt.
    QFocusEvent focus(QEvent::FocusIn, Qt::MouseFocusReason);
    QCoreApplication::sendEvent(cmbKeywords, &focus);
    EXPECT_TRUE(cmbKeywords->currentText().isEmpty());
    cmbKeywords->setEditText(QStringLiteral("abba"));
    // Key_Enter is the keypad key, handled here like Return.
    QTest::keyClick(cmbKeywords, Qt::Key_Enter);
    EXPECT_EQ(engine.calls, QStringList{QStringLiteral("Search#1(\"abba\")")});
}

// In song mode only the artist reaches the engine. The title is kept by the view as a filter,
// which the results tests show being applied to incoming results.
TEST_F(SearchEntryTest, SongSearchSendsOnlyTheArtist)
{
    view->NetworkConnected();
    radSearchSong->click();
    cmbSongArtists->setEditText(QStringLiteral("Abba"));
    txtSongTitle->setText(QStringLiteral("Waterloo"));
    cmdSearch->click();
    EXPECT_EQ(engine.calls, QStringList{QStringLiteral("Search#1(\"Abba\")")});
    EXPECT_EQ(view->artistFilter(), QStringLiteral("Abba"));
    EXPECT_EQ(view->titleFilter(), QStringLiteral("Waterloo"));
    // Both artist boxes share one history, and the keyword history stays empty.
    EXPECT_EQ(historyOf(cmbArtists), QStringList{QStringLiteral("Abba")});
    EXPECT_EQ(historyOf(cmbSongArtists), QStringList{QStringLiteral("Abba")});
    EXPECT_TRUE(historyOf(cmbKeywords).isEmpty());
}

// Loading keeps every line whatever its ending, even past the twenty entries AddToHistory keeps.
TEST_F(SearchEntryTest, HistoryLimitFilesAndReload)
{
    QByteArray thirty;
    for (int i = 0; i < 30; ++i)
        thirty += "entry " + QByteArray::number(i) + (i % 2 ? "\r\n" : "\n");
    appFolder.write(QStringLiteral("Data/keywords.dat"), thirty);
    // A bare CR also ends a line.
    appFolder.write(QStringLiteral("Data/artists.dat"), "A\rB\r\n");
    view->ReloadHistory();
    EXPECT_EQ(cmbKeywords->count(), 30);
    EXPECT_EQ(historyOf(cmbArtists), (QStringList{"A", "B"}));

    QStringList twenty;
    for (int i = 0; i < 20; ++i)
        twenty << QStringLiteral("k%1").arg(i);
    cmbKeywords->clear();
    cmbKeywords->addItems(twenty);
    // K5 matches k5 without regard to case, so nothing moves and the list keeps its 20 entries.
    view->AddToHistory(cmbKeywords, QStringLiteral("K5"));
    EXPECT_EQ(historyOf(cmbKeywords), twenty) << "present entries keep their place";
    // A new entry goes to the top and the oldest, k19, falls off to keep 20, leaving k18 last.
    view->AddToHistory(cmbKeywords, QStringLiteral("new"));
    EXPECT_EQ(cmbKeywords->count(), 20);
    EXPECT_EQ(cmbKeywords->itemText(0), QStringLiteral("new"));
    EXPECT_EQ(cmbKeywords->itemText(19), QStringLiteral("k18"));

    // Entries are written newest first, each ended by CRLF, so the first 11 bytes are new, CRLF,
    // k0, CRLF, k1.
    view->SaveHistory();
    EXPECT_EQ(TFileUtils::LoadFileText(data(QStringLiteral("keywords.dat"))).left(11),
              QByteArray("new\r\nk0\r\nk1"));
    // Reloading reads the saved files back, so an entry added afterwards without saving is gone
    // after the next reload.
    view->ReloadHistory();
    view->AddToHistory(cmbArtists, QStringLiteral("unsaved"));
    view->ReloadHistory();
    EXPECT_EQ(historyOf(cmbArtists), (QStringList{"A", "B"})) << "unsaved entries are dropped";
}

// With "glass arcade" in the history, typing "glass" and pressing Enter searched "glass arcade"
// when the box completed the text in place (Enter took the completion), and the typed text never
// reached the history. The history is offered as a list below the box instead.
TEST_F(SearchEntryTest, EnterSearchesWhatWasTypedAndTheHistoryIsOfferedAsAList)
{
    // The window is shown and made active so the completer's popup list can become visible.
    view->NetworkConnected();
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    view->AddToHistory(cmbKeywords, QStringLiteral("Harbour Lights - Tidewater"));
    // The newer entry goes to the top: glass arcade, then the Harbour Lights entry.
    view->AddToHistory(cmbKeywords, QStringLiteral("glass arcade"));
    QLineEdit* entry = cmbKeywords->lineEdit();
    view->FocusEntry();
    entry->clear();
    // Typed key by key so the completer reacts to each change.
    QTest::keyClicks(entry, QStringLiteral("glass"));
    EXPECT_EQ(entry->text(), QStringLiteral("glass")) << "nothing is completed into the box";
    EXPECT_FALSE(entry->hasSelectedText());
    QAbstractItemView* offered = cmbKeywords->completer()->popup();
    ASSERT_TRUE(offered->isVisible()) << "the history is offered as a list";
    // Only one history entry contains glass.
    ASSERT_EQ(offered->model()->rowCount(), 1);
    EXPECT_EQ(offered->model()->index(0, 0).data().toString(), QStringLiteral("glass arcade"));

    // Enter, while the list is offered (it has the keys then) or not, searches what was typed.
    QTest::keyClick(offered, Qt::Key_Return);
    EXPECT_FALSE(offered->isVisible());
    EXPECT_EQ(engine.calls, QStringList{QStringLiteral("Search#1(\"glass\")")});
    // The typed text is added on top of the existing entries.
    EXPECT_EQ(historyOf(cmbKeywords), (QStringList{"glass", "glass arcade", "Harbour Lights - Tidewater"}))
        << "the typed text reaches the history";

    engine.calls.clear();
    entry->clear();
    QTest::keyClicks(entry, QStringLiteral("harbour lights"));
    QTest::keyClick(entry, Qt::Key_Return);
    // Only Search#1 calls are compared, because ending the running search adds other calls.
    EXPECT_EQ(engine.callsStartingWith(QStringLiteral("Search#1")),
              QStringList{QStringLiteral("Search#1(\"harbour lights\")")});

    // An entry of the list is searched when the user moves to it.
    engine.calls.clear();
    entry->clear();
    // tide is found in the middle of the Tidewater entry, so the list offers entries containing
    // the text anywhere, not only at their start.
    QTest::keyClicks(entry, QStringLiteral("tide"));
    ASSERT_TRUE(offered->isVisible());
    // Moving down onto the entry puts its text into the box, and Return then searches that text.
    QTest::keyClick(offered, Qt::Key_Down);
    EXPECT_EQ(entry->text(), QStringLiteral("Harbour Lights - Tidewater"));
    QTest::keyClick(offered, Qt::Key_Return);
    EXPECT_EQ(engine.callsStartingWith(QStringLiteral("Search#1")),
              QStringList{QStringLiteral("Search#1(\"Harbour Lights - Tidewater\")")});
}

} // namespace
