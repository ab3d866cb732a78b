// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/mediafiltermodel.h"
#include "library/searchkeys.h"
#include "musicviewfixture.h"

#include <QAbstractItemModelTester>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

// The list rows whose title, artist or album hold every word of text, in any letter case,
// found the plain way.
std::vector<int> holding(const MediaListModel& list, const QString& text)
{
    const QStringList words = text.toCaseFolded().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    std::vector<int> rows;
    for (int row = 0; row < list.rowCount(); ++row) {
        const MediaRow& r = list.at(row);
        const bool all = std::all_of(words.begin(), words.end(), [&r](const QString& word) {
            return r.title.contains(word, Qt::CaseInsensitive) ||
                   r.artist.contains(word, Qt::CaseInsensitive) ||
                   r.album.contains(word, Qt::CaseInsensitive);
        });
        if (all)
            rows.push_back(row);
    }
    return rows;
}

std::vector<int> shown(const MediaFilterModel& filter)
{
    std::vector<int> rows;
    for (int row = 0; row < filter.rowCount(); ++row)
        rows.push_back(filter.listRow(row));
    return rows;
}

struct MediaFilterTest : ::testing::Test, MusicViewFixture {
    void SetUp() override
    {
        // Stored in the order of their names, listed by title: the two orders differ.
        music.write(QStringLiteral("a.mp3"), tagged("Zulu", "Art", "Alb"));
        music.write(QStringLiteral("b.mp3"), tagged("alpha", "Band", "Second"));
        music.write(QStringLiteral("c.mp3"), tagged("Mike", "\xC4rger", "Alb"));
        music.write(QStringLiteral("d.mp3"), tagged("Echo", "art", "Other"));
        music.write(QStringLiteral("e.mp3"), tagged("Bravo", "Band", "\xC9t\xE9"));
        music.write(QStringLiteral("f.mp3"), tagged("Yankee", "Solo", "ALB"));
        OpenView();
    }

    // Every text of the table, typed afresh and then narrowed one character at a time, shows the
    // rows the plain way finds.
    void expectPlainRows(const char* when)
    {
        static const char* const texts[] = {
            "a",       "al", "alb", "ALB art", "\xC3\xA4rg", "RGER", "\xC3\xA9t\xC3\xA9",
            "ban sec", "zz", "o b", "alb  b",  "e"};
        for (const char* typed : texts) {
            const QString text = QString::fromUtf8(typed);
            filterBox()->clear();
            for (qsizetype length = 1; length <= text.size(); ++length) {
                filterBox()->setText(text.left(length));
                ASSERT_EQ(shown(view->filter()), holding(view->model(), text.left(length)))
                    << when << ": \"" << qPrintable(text.left(length)) << "\"";
            }
        }
        filterBox()->clear();
        EXPECT_EQ(view->filter().rowCount(), view->model().rowCount()) << when;
    }
};

TEST_F(MediaFilterTest, FindsTheRowsOfEveryWordAfterLoadSortAndAdd)
{
    QAbstractItemModelTester tester(&view->filter(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(view->model().rowCount(), 9);
    ASSERT_EQ(view->model().at(0).title, QStringLiteral("Alpha"));
    expectPlainRows("as loaded");

    view->lvwMediaColumnClick(MediaListModel::ArtistColumn);
    expectPlainRows("sorted by artist");
    view->lvwMediaColumnClick(MediaListModel::ArtistColumn);
    view->lvwMediaColumnClick(MediaListModel::SizeColumn);
    expectPlainRows("sorted twice more");

    music.write(QStringLiteral("g.mp3"), tagged("Hotel", "Band", "Second"));
    view->AddDownloadedFile(QStringLiteral("g.mp3"), 0);
    ASSERT_EQ(view->model().rowCount(), 10);
    expectPlainRows("a row added");

    // A filter typed before a sort keeps showing the right rows through it.
    filterBox()->setText(QStringLiteral("alb"));
    view->lvwMediaColumnClick(MediaListModel::TitleColumn);
    EXPECT_EQ(shown(view->filter()), holding(view->model(), QStringLiteral("alb")));

    view->ToolCommand(commandNumber(MediaCommand::Refresh));
    EXPECT_EQ(shown(view->filter()), holding(view->model(), QStringLiteral("alb")))
        << "reloaded while filtered";
    expectPlainRows("reloaded");
}

// Keys laid out in another order than the list's stand each for the row they were placed on,
// through sorts.
TEST(SearchKeys, EntriesStandForThePlacedRows)
{
    SearchKeys keys;
    keys.add(QStringLiteral("one"), QStringLiteral("x"), QString());
    keys.add(QStringLiteral("two"), QStringLiteral("y"), QString());
    keys.add(QStringLiteral("three"), QStringLiteral("x"), QString());
    keys.place({2, 0, 1});
    struct Case {
        const char* word;
        std::vector<uint8_t> found; // by list row
    };
    const Case placed[] = {{"one", {0, 0, 1}}, {"x", {0, 1, 1}}, {"t", {1, 1, 0}}, {"e", {0, 1, 1}}};
    for (const Case& c : placed) {
        std::vector<uint8_t> found(3, 1);
        keys.narrow(SearchKeys::keyOf(QString::fromLatin1(c.word)), found);
        EXPECT_EQ(found, c.found) << c.word;
    }
    // The list's rows (two, three, one) are sorted into three, one, two.
    keys.moveRows({1, 2, 0});
    std::vector<uint8_t> found(3, 1);
    keys.narrow("o", found);
    EXPECT_EQ(found, (std::vector<uint8_t>{0, 1, 1}));
    // A row added after the placing is the next list row.
    keys.add(QStringLiteral("four"), QString(), QString());
    found.assign(4, 1);
    keys.narrow("f", found);
    EXPECT_EQ(found, (std::vector<uint8_t>{0, 0, 0, 1}));

    keys.place({0, 1});
    EXPECT_TRUE(keys.empty()) << "a placing that does not fit leaves no keys to trust";
}

} // namespace
