// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/speedbutton.h"
#include "downloads/fradownloads.h"
#include "library/framedia.h"
#include "library/medialistmodel.h"
#include "platform/columnlayout.h"
#include "search/frasearch.h"
#include "support/childnamed.h"
#include "support/mainwindowfixture.h"
#include "support/mp3builder.h"

#include <QApplication>
#include <QFont>
#include <QFrame>
#include <QHeaderView>
#include <QMenu>
#include <QTableView>
#include <gtest/gtest.h>

namespace {

// A font larger than the lists were drawn for, for the life of the object.
class LargeFont final {
public:
    LargeFont() : m_saved(QApplication::font())
    {
        QFont large = m_saved;
        large.setPointSize(18);
        QApplication::setFont(large);
    }
    ~LargeFont() { QApplication::setFont(m_saved); }

private:
    QFont m_saved;
};

struct LayoutTest : MainWindowFixture {
    LargeFont font;

    QTableView* musicList() const
    {
        return childNamed<QTableView>(&window->mediaView(), QStringLiteral("lvwMedia"));
    }
    QList<QTableView*> lists() const
    {
        return {musicList(),
                childNamed<QTableView>(&window->searchView(), QStringLiteral("lvwResults")),
                childNamed<QTableView>(&window->downloadsView(), QStringLiteral("lvwDownloads"))};
    }
    // Songs with a long title in a music folder of their own.
    void addSongs()
    {
        const QString folder = appFolder.file(QStringLiteral("Songs"));
        QDir().mkpath(folder);
        appFolder.write(
            QStringLiteral("Songs/1.mp3"),
            mp3::id3v2(3, {{"TIT2", mp3::latin1Text("Long Night Out On The Quiet Side Of Town")}}) +
                mp3::stream({}, 16000));
        appFolder.write(QStringLiteral("Songs/2.mp3"), mp3::stream({}, 16000));
        window->mediaView().SetMusicFolder(folder);
    }
};

// Every heading shows whole at first, in every list, whatever the font.
TEST_F(LayoutTest, HeadingsFitAtFirst)
{
    for (QTableView* list : lists()) {
        const QHeaderView* header = list->horizontalHeader();
        for (int column = 0; column < header->count(); ++column) {
            if (!header->isSectionHidden(column)) {
                EXPECT_GE(header->sectionSize(column), header->sectionSizeHint(column))
                    << list->objectName().toStdString() << " " << column;
            }
        }
    }
}

// Columns fit what they show until the user sizes one; that one keeps the user's width.
TEST_F(LayoutTest, ColumnsFitTheirContentsUntilSizedByHand)
{
    addSongs();
    QTableView* list = musicList();
    ColumnLayout* columns = window->Columns(list);
    ASSERT_TRUE(columns);
    columns->Fit();
    const int title = MediaListModel::TitleColumn;
    const int duration = MediaListModel::DurationColumn;
    EXPECT_GE(list->columnWidth(title), ColumnLayout::ContentsWidth(list, title))
        << "the long title shows whole";
    EXPECT_GE(list->columnWidth(duration), ColumnLayout::ContentsWidth(list, duration));

    list->horizontalHeader()->resizeSection(title, 120);
    EXPECT_TRUE(columns->SizedByUser(title));
    window->mediaView().ScanFolder(window->mediaView().MusicFolder());
    columns->Fit();
    EXPECT_EQ(list->columnWidth(title), 120);
    EXPECT_FALSE(columns->SizedByUser(duration));
}

// The file-name column is hidden at first; the heading's menu shows it, and hides it again.
TEST_F(LayoutTest, HeadingMenuShowsTheHiddenFileNameColumn)
{
    addSongs();
    QTableView* list = musicList();
    const int fileName = MediaListModel::FileNameColumn;
    EXPECT_TRUE(list->isColumnHidden(fileName));
    QMenu* menu = window->Columns(list)->HeaderMenu();
    QAction* item = nullptr;
    for (QAction* action : menu->actions())
        if (action->text() == QStringLiteral("File Name"))
            item = action;
    ASSERT_TRUE(item);
    EXPECT_FALSE(item->isChecked());
    item->trigger();
    EXPECT_FALSE(list->isColumnHidden(fileName));
    EXPECT_GE(list->columnWidth(fileName), ColumnLayout::ContentsWidth(list, fileName));
    EXPECT_FALSE(window->Columns(list)->SizedByUser(fileName)) << "showing a column is not sizing it";
    item->trigger();
    EXPECT_TRUE(list->isColumnHidden(fileName));
}

// The folder column shows each song's folder beneath the music folder at first; hidden from the
// heading's menu, it stays hidden at the next start.
TEST_F(LayoutTest, FolderColumnShowsUntilHiddenForGood)
{
    addSongs();
    appFolder.write(QStringLiteral("Songs/Band/Live/3.mp3"), mp3::stream({}, 16000));
    window->mediaView().ToolCommand(commandNumber(MediaCommand::Refresh));
    const int folder = MediaListModel::FolderColumn;
    QStringList shown;
    for (int row = 0; row < musicList()->model()->rowCount(); ++row)
        shown << musicList()->model()->index(row, folder).data().toString();
    shown.sort();
    EXPECT_EQ(shown, (QStringList{"", "", "Band/Live"}));
    EXPECT_FALSE(musicList()->isColumnHidden(folder));
    QAction* item = nullptr;
    for (QAction* action : window->Columns(musicList())->HeaderMenu()->actions())
        if (action->text() == QStringLiteral("Folder"))
            item = action;
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->isChecked());
    item->trigger();
    EXPECT_TRUE(musicList()->isColumnHidden(folder));
    window.reset();

    window = std::make_unique<TfrmMain>(appFolder.path(), *options, ProductKey, engine.factory(),
                                        std::make_unique<RecorderPlayer>());
    EXPECT_TRUE(musicList()->isColumnHidden(folder));
}

// The window's size and place, the widths the user chose and the columns shown come back at
// the next start.
TEST_F(LayoutTest, WindowAndColumnsAreRememberedAcrossStarts)
{
    window->show();
    window->setGeometry(40, 60, 900, 720);
    QTableView* list = childNamed<QTableView>(&window->downloadsView(), QStringLiteral("lvwDownloads"));
    list->horizontalHeader()->resizeSection(0, 333);
    musicList()->setColumnHidden(MediaListModel::FileNameColumn, false);
    window.reset();

    window = std::make_unique<TfrmMain>(appFolder.path(), *options, ProductKey, engine.factory(),
                                        std::make_unique<RecorderPlayer>());
    window->show();
    EXPECT_EQ(window->size(), QSize(900, 720));
    QTableView* restored = childNamed<QTableView>(&window->downloadsView(), QStringLiteral("lvwDownloads"));
    EXPECT_EQ(restored->columnWidth(0), 333);
    EXPECT_TRUE(window->Columns(restored)->SizedByUser(0));
    EXPECT_FALSE(window->Columns(restored)->SizedByUser(1)) << "the others still fit";
    EXPECT_FALSE(musicList()->isColumnHidden(MediaListModel::FileNameColumn));
}

// A larger font widens the view buttons instead of cutting their captions; nothing overlaps.
TEST_F(LayoutTest, ViewButtonsKeepTheirCaptionsWhole)
{
    const QList<QWidget*> row{button("spdViewMedia"), button("spdViewSearch"), button("spdViewTransfers"),
                              childNamed<QFrame>(window.get(), QStringLiteral("bvlToolButtons")),
                              button("spdPlayFile")};
    for (QWidget* view : {button("spdViewMedia"), button("spdViewSearch"), button("spdViewTransfers")})
        EXPECT_GE(view->width(), view->sizeHint().width()) << view->toolTip().toStdString();
    for (qsizetype i = 1; i < row.size(); ++i)
        EXPECT_GT(row[i]->x(), row[i - 1]->geometry().right()) << i;
    EXPECT_EQ(button("spdClearSearch")->x(), button("spdPlayFile")->x())
        << "each view's buttons start at one place";
}

} // namespace
