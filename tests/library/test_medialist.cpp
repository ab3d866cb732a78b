// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/medialistmodel.h"
#include "library/playlist.h"
#include "listtitles.h"

#include <QAbstractItemModelTester>
#include <QColor>
#include <gtest/gtest.h>

namespace {

// Builds a bare row. seconds is set equal to quality, so the two keep the same order.
MediaRow row(const char* title, const char* artist, int quality, int size)
{
    MediaRow r;
    r.title = QString::fromUtf8(title);
    r.artist = QString::fromUtf8(artist);
    r.quality = quality;
    r.size = size;
    r.seconds = quality;
    return r;
}

TEST(MediaList, SortingByItsRules)
{
    // The model starts empty, and setRows fills it.
    MediaListModel model({});
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setRows({row("b", "Zed", 192, 900), row("A", "abba", 64, 1024), row("_c", "Émile", 320, 5),
                   row("B", "abba", 128, 10000000)});

    model.columnClicked(MediaListModel::SizeColumn);
    // Sizes 5, 900, 1024 and 10000000 sort as numbers; sorted as text, "10000000" would come
    // before "5".
    EXPECT_EQ(titles(model), (QStringList{"_c", "b", "A", "B"})) << "bytes, not texts";
    // A second click on the same column reverses the order and makes sortState negative.
    model.columnClicked(MediaListModel::SizeColumn);
    EXPECT_EQ(model.sortState(), -9);
    EXPECT_EQ(titles(model), (QStringList{"B", "A", "b", "_c"}));

    model.columnClicked(MediaListModel::QualityColumn);
    // Qualities 64, 128, 192 and 320 give A, B, b, _c.
    EXPECT_EQ(titles(model), (QStringList{"A", "B", "b", "_c"}));

    // Codes after lowering A to Z: "_" (95) comes before every lowered letter.
    model.columnClicked(MediaListModel::TitleColumn);
    // "B" and "b" both lower to "b", and B stays first because it came first in the order before
    // this sort.
    EXPECT_EQ(titles(model), (QStringList{"_c", "A", "B", "b"})) << "equal rows keep their order";
    model.columnClicked(MediaListModel::ArtistColumn);
    EXPECT_EQ(model.sortState(), 3);
    // Lowered artists are abba, abba, zed, Émile. É has code 201, which is above z at 122, so _c
    // comes last.
    EXPECT_EQ(titles(model), (QStringList{"A", "B", "b", "_c"})) << "É sorts after z by code";
    model.columnClicked(MediaListModel::ArtistColumn);
    EXPECT_EQ(model.sortState(), -3);
    EXPECT_EQ(titles(model).first(), QStringLiteral("_c"));

    model.append(row("0", "", 1, 1));
    EXPECT_EQ(titles(model).last(), QStringLiteral("0")) << "added rows are not sorted in";
}

TEST(MediaList, TextsAndStripes)
{
    MediaListModel model({});
    MediaRow r = row("Song", "Artist", 128, 1048576);
    // 3661 seconds is 1 h 1 min 1 s, shown as "01:01:01".
    r.seconds = 3661;
    model.setRows({r, r, r});
    const auto text = [&](int column) {
        return model.data(model.index(0, column), Qt::DisplayRole).toString();
    };
    EXPECT_EQ(text(MediaListModel::QualityColumn), QStringLiteral("128"));
    EXPECT_EQ(text(MediaListModel::DurationColumn), QStringLiteral("01:01:01"));
    EXPECT_TRUE(text(MediaListModel::SizeColumn).endsWith(QStringLiteral(" MB")));
    EXPECT_FALSE(model.data(model.index(0, 1), Qt::BackgroundRole).isValid());
    // Row 0 has no background and row 1 has a light blue stripe.
    EXPECT_EQ(model.data(model.index(1, 1), Qt::BackgroundRole).value<QColor>(), QColor(238, 250, 255));
    EXPECT_EQ(model.headerData(6, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Quality"));
}

// Two files with the same tags: the file-name column and every cell's tooltip tell them apart.
TEST(MediaList, FileNamesTellFilesWithTheSameTagsApart)
{
    MediaListModel model({});
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Both rows share the title, artist, quality and size; only their file names differ.
    MediaRow first = row("Long Way Down", "Glass Arcade", 128, 961891);
    MediaRow second = first;
    first.fileName = QStringLiteral("long way down.mp3");
    second.fileName = QStringLiteral("Glass Arcade - Long Way Down (live).mp3");
    model.setRows({first, second});
    EXPECT_EQ(model.headerData(MediaListModel::FileNameColumn, Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral("File Name"));
    const struct {
        int column;
        int role;
        const char* first;
        const char* second;
    } cases[] = {
        {MediaListModel::FileNameColumn, Qt::DisplayRole, "long way down.mp3",
         "Glass Arcade - Long Way Down (live).mp3"},
        {MediaListModel::TitleColumn, Qt::ToolTipRole, "Long Way Down\nlong way down.mp3",
         "Long Way Down\nGlass Arcade - Long Way Down (live).mp3"},
        {MediaListModel::IconColumn, Qt::ToolTipRole, "long way down.mp3",
         "Glass Arcade - Long Way Down (live).mp3"},
        {MediaListModel::FileNameColumn, Qt::ToolTipRole, "long way down.mp3",
         "Glass Arcade - Long Way Down (live).mp3"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(model.index(0, c.column).data(c.role).toString(), QString::fromLatin1(c.first)) << c.column;
        EXPECT_EQ(model.index(1, c.column).data(c.role).toString(), QString::fromLatin1(c.second))
            << c.column;
    }
    model.columnClicked(MediaListModel::FileNameColumn);
    EXPECT_EQ(model.sortState(), 10);
    // "glass arcade…" sorts before "long way down…" once lowered.
    EXPECT_EQ(model.at(0).fileName, second.fileName) << "by file name, A to Z lowered";
}

TEST(PlayList, HandsOutEachFileThenStartsAgain)
{
    TPlayList list;
    // On an empty list, NextFile returns an empty string and sets Current to 0.
    EXPECT_EQ(list.NextFile(), QString());
    EXPECT_EQ(list.Current, 0);
    list.AddFile(QStringLiteral("b"), -1);
    list.AddFile(QStringLiteral("c"), 5);
    list.AddFile(QStringLiteral("a"), 0);
    // The files are kept as a, b, c, whatever second argument each was added with.
    EXPECT_EQ(list.Files, (QStringList{"a", "b", "c"}));
    list.Rewind();
    EXPECT_EQ(list.NextFile(), QStringLiteral("a"));
    EXPECT_EQ(list.NextFile(), QStringLiteral("b"));
    EXPECT_EQ(list.NextFile(), QStringLiteral("c"));
    // After the last file is handed out, Current is -1. The next call returns an empty string and
    // resets Current to 0, so the call after that starts again at "a".
    EXPECT_EQ(list.Current, -1);
    EXPECT_EQ(list.NextFile(), QString());
    EXPECT_EQ(list.Current, 0);
    EXPECT_EQ(list.NextFile(), QStringLiteral("a"));
    list.Clear();
    // Clear empties the files and puts Current back to -1.
    EXPECT_EQ(list.Current, -1);
    EXPECT_TRUE(list.Files.isEmpty());
}

} // namespace
