// SPDX-License-Identifier: GPL-3.0-or-later
// The details panel and the media controls show the picture and the lyrics a file's own tag
// carries when no cover or lyric file exists.

#include "library/embeddedtagreader.h"
#include "library/framedia.h"
#include "musicviewfixture.h"
#include "platform/mediasession.h"
#include "support/picturebuilder.h"
#include "support/selectrows.h"
#include "support/waituntil.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QTableView>
#include <QThread>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace {

// Builds an APIC frame body: encoding byte zero (Latin-1), the MIME type ended by a zero, the
// picture type (3 is the front cover in ID3v2), an empty description that is only its ending zero,
// then the picture bytes.
QByteArray apic(const QByteArray& mime, const QByteArray& bytes, char type = 3)
{
    return QByteArray(1, '\0') + mime + '\0' + type + QByteArray(1, '\0') + bytes;
}

// Builds a USLT frame body: encoding byte zero, the language "eng", an empty descriptor that is
// only its ending zero, then the lyric text.
QByteArray uslt(const QByteArray& text)
{
    return QByteArray(1, '\0') + "eng" + '\0' + text;
}

// A short MP3 whose tag holds these texts and extra frames.
QByteArray song(const char* title, const char* album, const QList<mp3::Frame>& extra)
{
    // Every song has the artist "Art", so lyric headers and cover file names read "Art - <title or
    // album>".
    QList<mp3::Frame> frames{
        {"TIT2", mp3::latin1Text(title)}, {"TPE1", mp3::latin1Text("Art")}, {"TALB", mp3::latin1Text(album)}};
    return mp3::id3v2(3, frames + extra) + mp3::stream({}, 32000);
}

// Allows 24 per channel because JPEG loses detail and scaling blends pixels. Alpha is not
// compared.
bool near(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) < 24 && std::abs(qGreen(a) - qGreen(b)) < 24 &&
           std::abs(qBlue(a) - qBlue(b)) < 24;
}

struct EmbeddedTagsTest : ::testing::Test, MusicViewFixture {
    // Stands in for the user's cache folder, so cached covers land where the last view test looks
    // for them, under "tavrin/covers".
    TestFolder cache;

    void SetUp() override
    {
        // Set before the view is made, so every cover the view caches goes into this test's own
        // folder.
        qputenv("XDG_CACHE_HOME", cache.path().toLocal8Bit());
        OpenView();
        // Must follow OpenView, which makes the Covers folder. The 8x8 size lets tests tell the
        // default cover from any tag picture.
        QImage(8, 8, QImage::Format_RGB32).save(app.file(QStringLiteral("Covers/defaultcover.jpg")), "JPG");
    }
    void TearDown() override { qunsetenv("XDG_CACHE_HOME"); }

    // Adds a file to the library and selects it alone.
    void selectNew(const QString& name, const QByteArray& bytes, const char* title)
    {
        music.write(name, bytes);
        // Refresh makes the library list the new file; otherwise select would find no row with the
        // title.
        view->ToolCommand(commandNumber(MediaCommand::Refresh));
        select(title);
    }
    void select(const char* title)
    {
        // Selects each row carrying the title. The titles in these tests are unique, so one row
        // ends up selected.
        for (int row = 0; row < view->model().rowCount(); ++row)
            if (view->model().at(row).title == QLatin1String(title))
                SelectRows(list(), {row});
    }
    // Waits for the tag's lyric, which comes with the tag's picture.
    bool lyricShown(const QString& text)
    {
        // waitUntil can give up, so the text is checked again and the caller's ASSERT reports the
        // failure.
        waitUntil([&] { return lyric()->toPlainText().endsWith(text); });
        return lyric()->toPlainText().endsWith(text);
    }
    // The middle of the 200x200 box that tag pictures are scaled to.
    QRgb shownColour() { return cover()->pixmap().toImage().pixel(100, 100); }
};

TEST_F(EmbeddedTagsTest, TheTagsPictureAndLyricShowWithoutFilesOfTheirOwn)
{
    for (const char* format : {"JPG", "PNG"}) {
        SCOPED_TRACE(format);
        // The MIME type matches the real format, so both pictures should decode.
        const QByteArray mime = format == QByteArray("JPG") ? "image/jpeg" : "image/png";
        selectNew(QStringLiteral("%1.mp3").arg(QLatin1String(format)),
                  song(format, "Tagged",
                       {{"APIC", apic(mime, picture::encoded({40, 30}, format, Qt::red))},
                        {"USLT", uslt("  first line \r\n\tsecond line\n")}}),
                  format);
        // The tag's lyric is trimmed line by line: "  first line \r\n\tsecond line\n" becomes
        // "first line\nsecond line", losing the spaces, the tab, the carriage return and the final
        // newline.
        ASSERT_TRUE(lyricShown(QStringLiteral("first line\nsecond line")));
        EXPECT_EQ(lyric()->toPlainText(),
                  QStringLiteral("\nArt - %1\n\nfirst line\nsecond line").arg(QLatin1String(format)));
        // The 40x30 picture is expected at the full 200x200 box, not at its own size.
        waitUntil([&] { return cover()->pixmap().size() == QSize(200, 200); });
        EXPECT_EQ(cover()->pixmap().size(), QSize(200, 200)) << "scaled to the box off the window's thread";
        EXPECT_TRUE(near(shownColour(), qRgb(255, 0, 0)));
    }
}

TEST_F(EmbeddedTagsTest, FilesOfTheirOwnWinOverTheTag)
{
    // A cover file named "Art - Sleeve" matches this song's artist and album. It is expected at
    // its own 16x12 size, which tells it apart from the scaled tag picture.
    QImage(16, 12, QImage::Format_RGB32).save(app.file(QStringLiteral("Covers/Art - Sleeve.jpg")), "JPG");
    selectNew(QStringLiteral("own.mp3"),
              song("Own", "Sleeve",
                   {{"APIC", apic("image/jpeg", picture::encoded({40, 30}, "JPG", Qt::red))},
                    {"USLT", uslt("tag lyric")}}),
              "Own");
    ASSERT_TRUE(lyricShown(QStringLiteral("tag lyric")));
    EXPECT_EQ(cover()->pixmap().size(), QSize(16, 12)) << "the cover file, not the tag's picture";

    app.write(QStringLiteral("Lyrics/Art - Own.txt"), "file lyric");
    select("Own");
    // The condition is never true, so this only waits 200 ms for the reselection to be answered.
    waitUntil([] { return false; }, 200);
    // The lyric file now replaces the tag's lyric in full.
    EXPECT_EQ(lyric()->toPlainText(), QStringLiteral("\nArt - Own\n\nfile lyric"));
}

TEST_F(EmbeddedTagsTest, BadPicturesShowTheDefaultCover)
{
    // Keeping the first 200 bytes of a 400x400 JPEG leaves a picture that is cut off.
    QByteArray cut = picture::encoded({400, 400}, "JPG");
    cut.truncate(200);
    struct Case {
        const char* title;
        QList<mp3::Frame> frames;
    };
    // Each case is expected to fall back to the 8x8 default cover. The cases are random bytes, a
    // cut JPEG, a MIME type other than JPEG or PNG, and a PNG labelled as JPEG.
    const std::vector<Case> cases = {
        {"Garbage", {{"APIC", apic("image/jpeg", QByteArray(3000, '\x5A'))}}},
        {"Cut", {{"APIC", apic("image/jpeg", cut)}}},
        {"Gif", {{"APIC", apic("image/gif", picture::encoded({40, 30}, "JPG", Qt::red))}}},
        {"Png as jpeg", {{"APIC", apic("image/jpeg", picture::encoded({40, 30}, "PNG", Qt::red))}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        selectNew(QStringLiteral("%1.mp3").arg(QLatin1String(c.title)),
                  song(c.title, "Bad", c.frames + QList<mp3::Frame>{{"USLT", uslt(c.title)}}), c.title);
        ASSERT_TRUE(lyricShown(QLatin1String(c.title)));
        EXPECT_EQ(cover()->pixmap().size(), QSize(8, 8));
    }
}

TEST_F(EmbeddedTagsTest, OnlyTheLatestSelectionIsAnswered)
{
    music.write(QStringLiteral("red.mp3"),
                song("Red", "A", {{"APIC", apic("image/jpeg", picture::encoded({40, 30}, "JPG", Qt::red))}}));
    music.write(QStringLiteral("plain.mp3"), song("Plain", "B", {{"USLT", uslt("plain words")}}));
    view->ToolCommand(commandNumber(MediaCommand::Refresh));
    select("Red");
    // The answer for the first file is read and waiting before the second file is selected.
    QThread::msleep(300);
    select("Plain");
    ASSERT_TRUE(lyricShown(QStringLiteral("plain words")));
    // Gives a late answer for "Red" time to arrive before the cover is checked.
    waitUntil([] { return false; }, 200);
    // "Plain" has no picture, so any red picture here would be the stale answer for "Red".
    EXPECT_EQ(cover()->pixmap().size(), QSize(8, 8)) << "the earlier file's picture came too late";
}

TEST_F(EmbeddedTagsTest, MediaControlsGetThePictureAsOneCachedFile)
{
    const QByteArray cover = picture::encoded({40, 30}, "JPG", Qt::blue);
    music.write(QStringLiteral("a.mp3"), song("One", "Album", {{"APIC", apic("image/jpeg", cover)}}));
    // Both songs carry identical picture bytes.
    music.write(QStringLiteral("b.mp3"), song("Two", "Album", {{"APIC", apic("image/jpeg", cover)}}));
    view->ToolCommand(commandNumber(MediaCommand::Refresh));
    const QString folder = cache.file(QStringLiteral("tavrin/covers"));
    for (const char* name : {"a.mp3", "b.mp3"}) {
        view->PlayFile(music.file(QString::fromLatin1(name)));
        // Playing a file fills the media session's track, and its cover file moves into the cache
        // once the tag has been read.
        waitUntil([&] { return view->Session().track().coverFile.startsWith(folder); });
        const QString file = view->Session().track().coverFile;
        ASSERT_TRUE(file.startsWith(folder)) << qPrintable(file);
        QFile kept(file);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), cover);
    }
    // The same picture played twice leaves exactly one file in the cache folder.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 1) << "one file for the album's picture";

    // A song without a picture keeps the default cover file.
    view->PlayFile(music.file(QStringLiteral("1.mp3")));
    waitUntil([] { return false; }, 200);
    EXPECT_EQ(view->Session().track().coverFile, app.file(QStringLiteral("Covers/defaultcover.jpg")));
}

TEST(EmbeddedTagReaderTest, ReadsOffTheCallersThreadAndKeepsNoBadPicture)
{
    TestFolder folder;
    const QString good = folder.write(
        QStringLiteral("good.mp3"),
        song("G", "A", {{"APIC", apic("image/png", picture::encoded({40, 30}, "PNG", Qt::green))}}));
    const QString bad = folder.write(QStringLiteral("bad.mp3"),
                                     song("B", "A", {{"APIC", apic("image/png", QByteArray(500, 'x'))}}));
    const QString cacheFolder = folder.file(QStringLiteral("cache"));
    // As these checks show, the third field set to true asks for a cached file, and the size is
    // the box the picture is scaled to.
    const EmbeddedTags read = EmbeddedTagReader::ReadTags({good, QSize(10, 10), true}, cacheFolder);
    EXPECT_EQ(read.cover.size(), QSize(10, 10));
    EXPECT_TRUE(read.coverFile.endsWith(QStringLiteral(".png")));
    const EmbeddedTags none = EmbeddedTagReader::ReadTags({bad, QSize(10, 10), true}, cacheFolder);
    EXPECT_TRUE(none.cover.isNull());
    EXPECT_TRUE(none.coverFile.isEmpty());
    // Only the good picture's file exists; the bad picture left nothing in the cache.
    EXPECT_EQ(QDir(cacheFolder).entryList(QDir::Files).size(), 1);

    EmbeddedTagReader reader(cacheFolder);
    EmbeddedTags answer;
    QObject::connect(&reader, &EmbeddedTagReader::Read, [&](const EmbeddedTags& tags) { answer = tags; });
    // Ask returns a request number that comes back in the Read answer, so the wait accepts only
    // this request's answer.
    const int number = reader.Ask({good, QSize(20, 20), false});
    waitUntil([&] { return answer.request == number; });
    EXPECT_EQ(answer.path, good);
    EXPECT_EQ(answer.cover.size(), QSize(20, 20));
    // The third field is false here, so no cover file is kept.
    EXPECT_TRUE(answer.coverFile.isEmpty());
}

// A tag's picture too large to decode is no cover: neither shown nor handed to the desktop.
TEST(EmbeddedTagReaderTest, PicturesOverTheLimitAreNeitherShownNorKept)
{
    TestFolder folder;
    const QString cacheFolder = folder.file(QStringLiteral("cache"));
    // The claiming pictures only declare this size in their headers. The 5600 pictures really have
    // that size, and they are rejected just as these are.
    const QSize huge(60000, 60000);
    const QSize box(200, 200);
    struct Case {
        const char* name;
        QByteArray mime;
        QByteArray bytes;
        bool decoded;
    };
    const std::vector<Case> cases = {
        {"png declaring 60000", "image/png", picture::claiming("PNG", huge), false},
        {"jpeg declaring 60000", "image/jpeg", picture::claiming("JPG", huge), false},
        {"gif declaring 60000 as png", "image/png", picture::claiming("GIF", huge), false},
        {"png of 5600", "image/png", picture::encoded({5600, 5600}, "PNG"), false},
        {"jpeg of 5600", "image/jpeg", picture::encoded({5600, 5600}, "JPG"), false},
        {"png cover", "image/png", picture::encoded({500, 500}, "PNG"), true},
        {"jpeg cover", "image/jpeg", picture::encoded({500, 500}, "JPG"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder.write(QString::fromLatin1(c.name) + QStringLiteral(".mp3"),
                                          song("T", "A", {{"APIC", apic(c.mime, c.bytes)}}));
        const EmbeddedTags shown = EmbeddedTagReader::ReadTags({path, box, true}, cacheFolder);
        // Rejected pictures give no image and no cached file. Accepted ones are scaled to the box.
        EXPECT_EQ(shown.cover.isNull(), !c.decoded);
        if (c.decoded) {
            EXPECT_EQ(shown.cover.size(), box);
            EXPECT_TRUE(near(shown.cover.pixel(100, 100), qRgb(255, 0, 0)));
        }
        EXPECT_EQ(shown.coverFile.isEmpty(), !c.decoded);
        // The media controls ask for the file alone.
        const EmbeddedTags kept = EmbeddedTagReader::ReadTags({path, QSize(), true}, cacheFolder);
        EXPECT_TRUE(kept.cover.isNull());
        // Both reads agree on the cached file: the same path for accepted pictures, and empty for
        // rejected ones.
        EXPECT_EQ(kept.coverFile, shown.coverFile);
    }
}

} // namespace
