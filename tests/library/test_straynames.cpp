// SPDX-License-Identifier: GPL-3.0-or-later
// Files named with bytes that are not UTF-8, beside one named with U+FFFD itself (which each of
// them used to be read as): each is a row of its own, tagged from its own file, and played,
// renamed, deleted and hashed as itself. The names are written and checked as bytes.
#include "common/localnames.h"
#include "common/sha1urn.h"
#include "library/framedia.h"
#include "library/mediafiltermodel.h"
#include "library/medialistmodel.h"
#include "musicviewfixture.h"
#include "support/scopedenvironment.h"
#include "support/selectrows.h"
#include "support/waituntil.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Each table entry gives a name's bytes, the title written into that file's tag, and the text the
// list's file name column must show. The fixture writes these files with POSIX calls before
// opening the view, keeps XDG_DATA_HOME on a temporary folder so the trash lands there, and
// unlinks every entry by its bytes afterwards. Helpers build paths as bytes, list the folder's raw
// names, read files back, and find a row by comparing the model's stored name bytes, so no check
// depends on how a name decodes. The tests then scan, play, rename, delete and hash each file, and
// check the results by bytes.
const struct {
    const char* name;
    const char* title;
    const char16_t* shown;
} kFiles[] = {
    {"c-\xC0\x80.mp3", "Overlong", u"c-\uFFFD\uFFFD.mp3"},
    {"c-\xF0\x9F.mp3", "Cut", u"c-\uFFFD\uFFFD.mp3"},
    {"c-\xFF.mp3", "Stray", u"c-\uFFFD.mp3"},
    {"c-\xEF\xBF\xBD.mp3", "Replacement", u"c-\uFFFD.mp3"},
    {"c-\xC3\xA9.mp3", "Accent", u"c-\u00E9.mp3"},
};

QByteArray contentOf(const char* title)
{
    // Only the title differs between files, so equal content proves the right file was kept or
    // moved.
    return tagged(title, "Artist", "Album");
}

// Beside the fixture's three songs.
struct StrayNamesTest : ::testing::Test, MusicViewFixture {
    TestFolder dataHome;
    // Declared after dataHome so its folder exists first; the setting holds for the fixture's
    // life.
    ScopedEnvironment trashHere{"XDG_DATA_HOME", dataHome.path()};
    // Five table files plus the fixture's three songs: 8 rows.
    static constexpr size_t kCount = std::size(kFiles) + 3;

    void SetUp() override
    {
        for (const auto& file : kFiles)
            writeBytes(file.name, contentOf(file.title));
        // The files exist before the view opens, so its first scan finds them.
        OpenView();
    }
    // QTemporaryDir would read these names as other names and remove none of them.
    void TearDown() override
    {
        view.reset();
        // Every entry of the music folder goes, the fixture's songs included.
        for (const QByteArray& name : names())
            ::unlink(pathBytes(name).constData());
    }

    QByteArray pathBytes(const QByteArray& name) const
    {
        // Only the folder is encoded; the name's bytes are appended as they are.
        return QFile::encodeName(music.path()) + '/' + name;
    }
    void writeBytes(const QByteArray& name, const QByteArray& content) const
    {
        const int fd = ::open(pathBytes(name).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, content.constData(), size_t(content.size())), content.size());
        ::close(fd);
    }
    // The music folder's names, as bytes.
    QList<QByteArray> names() const
    {
        QList<QByteArray> found;
        if (DIR* folder = ::opendir(QFile::encodeName(music.path()).constData())) {
            // readdir also lists "." and "..", which are skipped.
            while (const dirent* entry = ::readdir(folder))
                if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                    found << QByteArray(entry->d_name);
            ::closedir(folder);
        }
        return found;
    }
    // The file's content, or a null array when there is no such file.
    QByteArray readBytes(const QByteArray& path) const
    {
        QFile file;
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        // With AutoCloseHandle the QFile closes fd when it goes. A missing file gives a null
        // array, unlike an empty file's empty one, which the rename and delete checks rely on.
        if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
            return {};
        return file.readAll();
    }
    // The list row of the file of these bytes, or -1.
    int rowOf(const QByteArray& name) const
    {
        for (int row = 0; row < view->model().rowCount(); ++row)
            if (view->model().rows().fileNameBytes(size_t(row)) ==
                std::string_view(name.constData(), size_t(name.size())))
                return row;
        return -1;
    }
    // Maps the model row to its place in the filter's order before selecting it.
    void select(int row) { SelectRows(list(), {view->filter().shownRow(row)}); }
};

TEST_F(StrayNamesTest, EachNameIsARowOfItsOwnTaggedFromItsOwnFile)
{
    for (int scan = 0; scan < 2; ++scan) {
        ASSERT_EQ(view->model().rowCount(), int(kCount)) << "scan " << scan;
        EXPECT_EQ(view->database().SelectAllMedia().size(), kCount);
        for (const auto& file : kFiles) {
            const int row = rowOf(file.name);
            ASSERT_GE(row, 0) << file.name;
            EXPECT_EQ(view->model().at(row).title, QLatin1String(file.title)) << file.name;
            const QModelIndex cell = view->model().index(row, MediaListModel::FileNameColumn);
            // The shown text may equal another row's, while the row found by bytes stays this
            // file's.
            EXPECT_EQ(cell.data().toString(), QString::fromUtf16(file.shown)) << file.name;
            // The record is looked up by the row's own fileName and must be the only match.
            const auto stored = view->database().FindMedia(music.path(), view->model().at(row).fileName);
            ASSERT_EQ(stored.size(), 1u) << file.name;
            EXPECT_EQ(stored.front().fTitle, QLatin1String(file.title)) << file.name;
        }
        // A second scan finds every record's file again: nothing is dropped or read anew.
        view->ToolCommand(commandNumber(MediaCommand::Refresh));
    }
}

TEST_F(StrayNamesTest, EachNamePlaysAsItself)
{
    for (const auto& file : kFiles) {
        select(rowOf(file.name));
        view->PlaySelection();
        ASSERT_TRUE(player->log.filter(QStringLiteral("open ")).size() > 0);
        // mid(5) drops "open " and leaves the path given to the player.
        const QString opened = player->log.filter(QStringLiteral("open ")).last().mid(5);
        // Encoded back, the path must be this file's bytes, not the bytes of its shown text.
        EXPECT_EQ(EncodeFileName(opened), pathBytes(file.name)) << file.name;
        EXPECT_EQ(host.caption, QStringLiteral("Tavrin - ") + QString::fromUtf16(file.shown).chopped(4));
    }
}

TEST_F(StrayNamesTest, RenameMovesOnlyItsOwnFile)
{
    select(rowOf("c-\xFF.mp3"));
    // The name offered is the one shown; taken back unchanged it renames nothing.
    dialogs.textReplies << QStringLiteral("c-\uFFFD.mp3");
    // Two files show this text, the Stray one and the Replacement one; taking it back must leave
    // both files, and every other, as written.
    view->ToolCommand(commandNumber(MediaCommand::Rename));
    EXPECT_EQ(dialogs.shown.last(),
              QStringLiteral("ask|Rename File|Please enter the new name for the file.|c-\uFFFD.mp3"));
    for (const auto& file : kFiles)
        EXPECT_EQ(readBytes(pathBytes(file.name)), contentOf(file.title)) << file.name;

    // The selection is unchanged, so this renames the Stray file.
    dialogs.textReplies << QStringLiteral("renamed.mp3");
    view->ToolCommand(commandNumber(MediaCommand::Rename));
    EXPECT_EQ(readBytes(pathBytes("renamed.mp3")), contentOf("Stray"));
    EXPECT_TRUE(readBytes(pathBytes("c-\xFF.mp3")).isNull());
    for (const auto& file : kFiles)
        if (QByteArray(file.name) != "c-\xFF.mp3") {
            EXPECT_EQ(readBytes(pathBytes(file.name)), contentOf(file.title)) << file.name;
        }
    const int row = rowOf("renamed.mp3");
    ASSERT_GE(row, 0);
    EXPECT_EQ(view->model().at(row).title, QStringLiteral("Stray"));
    EXPECT_EQ(view->database().FindMedia(music.path(), QStringLiteral("renamed.mp3")).size(), 1u);
    // The record count holds: the renamed file keeps one record, and the old name leaves none.
    EXPECT_EQ(view->database().SelectAllMedia().size(), kCount);
}

TEST_F(StrayNamesTest, DeleteTrashesOnlyItsOwnFileAndTheTrashKnowsItsName)
{
    select(rowOf("c-\xC0\x80.mp3"));
    dialogs.confirmReplies = {true};
    view->ToolCommand(commandNumber(MediaCommand::Delete));
    EXPECT_EQ(dialogs.shown.last(),
              QStringLiteral("confirm|Confirm Action|Do you really want to delete\nc-\uFFFD\uFFFD.mp3 ?\nIt goes to the trash."));
    EXPECT_TRUE(readBytes(pathBytes("c-\xC0\x80.mp3")).isNull());
    for (const auto& file : kFiles)
        if (QByteArray(file.name) != "c-\xC0\x80.mp3") {
            EXPECT_EQ(readBytes(pathBytes(file.name)), contentOf(file.title)) << file.name;
        }
    EXPECT_EQ(rowOf("c-\xC0\x80.mp3"), -1);
    EXPECT_EQ(view->model().rowCount(), int(kCount) - 1);
    EXPECT_EQ(view->database().SelectAllMedia().size(), kCount - 1);

    // Under the XDG_DATA_HOME the fixture set.
    const QString trash = dataHome.file(QStringLiteral("Trash"));
    // Hidden is included, so a trashed name starting with a dot is counted too.
    const QStringList trashed = QDir(trash + QStringLiteral("/files")).entryList(QDir::Files | QDir::Hidden);
    ASSERT_EQ(trashed.size(), 1);
    EXPECT_EQ(readBytes(QFile::encodeName(trash + QStringLiteral("/files/") + trashed.front())),
              contentOf("Overlong"));
    QFile info(trash + QStringLiteral("/info/") + trashed.front() + QStringLiteral(".trashinfo"));
    ASSERT_TRUE(info.open(QIODevice::ReadOnly));
    const QByteArray entry = info.readAll();
    // The info file records the original path with each raw byte percent-encoded, not the text
    // shown.
    EXPECT_TRUE(entry.contains("/c-%C0%80.mp3\n")) << entry.constData();
    EXPECT_EQ(names().size(), qsizetype(kCount) - 1) << "no stand-in is left behind";
}

TEST_F(StrayNamesTest, EachFileIsHashedAsItself)
{
    // Hashing runs in the background; the checks wait until the hasher is idle.
    waitUntil([this] { return view->hasher().Idle(); }, 20000);
    for (const auto& file : kFiles) {
        // The expected URN comes from the SHA-1 of the content written, which differs for every
        // file by its title.
        const QString urn =
            Sha1Urn::FromDigest(QCryptographicHash::hash(contentOf(file.title), QCryptographicHash::Sha1));
        const int row = rowOf(file.name);
        ASSERT_GE(row, 0) << file.name;
        EXPECT_EQ(view->model().at(row).sha1, urn) << file.name;
        EXPECT_EQ(view->database().FindMedia(music.path(), view->model().at(row).fileName).front().fSha1, urn)
            << file.name;
    }
}

} // namespace
