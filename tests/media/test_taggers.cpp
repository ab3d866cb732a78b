// SPDX-License-Identifier: GPL-3.0-or-later
// Files made by today's encoders and taggers, read as the library reads them.

#include "media/fileinfo.h"
#include "media/id3v2attachments.h"
#include "support/debiantools.h"
#include "support/testfolder.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

struct Expected {
    const char* title;
    const char* artist;
    const char* album;
    const char* year;
    const char* genre;
};

struct Tagging {
    const char* what;
    QStringList tools;
    // Commands run in order on the untagged "song.mp3"; the first word is the program.
    QList<QStringList> commands;
    Expected expected;
};

const QString kSong = QStringLiteral("song.mp3");

QStringList ffmpegTagged(const QStringList& options)
{
    return QStringList{"ffmpeg", "-v", "error", "-y", "-i", "song.mp3", "-c", "copy"} + options +
           QStringList{"tagged.mp3"};
}

const QStringList kMove{"mv", "tagged.mp3", "song.mp3"};

std::vector<Tagging> taggings()
{
    return {
        {"ffmpeg's default: ID3v2.4 in UTF-8, a bare genre number",
         {"ffmpeg"},
         {ffmpegTagged({"-metadata", "title=Ünïcode Title", "-metadata", "artist=AC/DC", "-metadata",
                        "album=Plain", "-metadata", "genre=17", "-metadata", "date=2021"}),
          kMove},
         {"Ünïcode Title", "AC/DC", "Plain", "2021", "Rock"}},
        {"ffmpeg writing ID3v2.3: UTF-16 with a byte-order mark",
         {"ffmpeg"},
         {ffmpegTagged({"-id3v2_version", "3", "-metadata", "title=Ünïcode 東京", "-metadata",
                        "artist=Ärtist", "-metadata", "date=1999"}),
          kMove},
         {"Ünïcode 東京", "Ärtist", "", "1999", ""}},
        {"mid3v2's default: ID3v2.4 in UTF-8",
         {"ffmpeg", "mid3v2"},
         {{"mid3v2", "-t", "Tïtle", "-a", "Artist", "-A", "Album ∞", "-g", "Pop", "-y", "2020", "song.mp3"}},
         {"Tïtle", "Artist", "Album ∞", "2020", "Pop"}},
        {"eyeD3 writing ID3v2.4 with a genre number",
         {"ffmpeg", "eyeD3"},
         {{"eyeD3", "-Q", "--to-v2.4", "-t", "Tïtle", "-a", "Ärtist", "-A", "Alb", "-G", "13",
           "--recording-date", "2004-05-06", "song.mp3"}},
         {"Tïtle", "Ärtist", "Alb", "2004", "Pop"}},
        {"eyeD3 writing ID3v2.3 in UTF-16",
         {"ffmpeg", "eyeD3"},
         {{"eyeD3", "-Q", "--to-v2.3", "--encoding", "utf16", "-t", "Sixteen", "-a", "Bändi", "song.mp3"}},
         {"Sixteen", "Bändi", "", "", ""}},
        {"id3v2's ID3v2.3 in Latin-1 with a bracketed genre number",
         {"ffmpeg", "id3v2"},
         {{"id3v2", "-t", "Title", "-a", "Artist", "-A", "Album", "-g", "17", "-y", "1999", "song.mp3"}},
         {"Title", "Artist", "Album", "1999", "Rock"}},
        {"a 300 KB cover in front of the audio",
         {"ffmpeg", "eyeD3"},
         {{"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "nullsrc=s=640x640,geq=random(1)*255:128:128",
           "-frames:v", "1", "-q:v", "2", "cover.jpg"},
          {"eyeD3", "-Q", "--to-v2.4", "-t", "Covered", "--add-image", "cover.jpg:FRONT_COVER", "song.mp3"}},
         {"Covered", "", "", "", ""}},
    };
}

TEST(TaggersTest, TodaysTagsAreRead)
{
    QStringList skipped;
    for (const Tagging& tagging : taggings()) {
        SCOPED_TRACE(tagging.what);
        const QStringList absent = debiantools::missing(tagging.tools);
        if (!absent.isEmpty()) {
            skipped << QString::fromUtf8(tagging.what) + QStringLiteral(": needs ") +
                           absent.join(QStringLiteral(", "));
            continue;
        }
        TestFolder folder;
        ASSERT_EQ(debiantools::untaggedMp3(folder.path(), kSong), QString());
        for (QStringList command : tagging.commands) {
            const QString program = command.takeFirst();
            ASSERT_EQ(debiantools::run(folder.path(), program, command), QString());
        }
        const FileInfo info = ReadFileInfo(folder.file(kSong));
        EXPECT_EQ(info.Title, QString::fromUtf8(tagging.expected.title));
        EXPECT_EQ(info.Artist, QString::fromUtf8(tagging.expected.artist));
        EXPECT_EQ(info.Album, QString::fromUtf8(tagging.expected.album));
        EXPECT_EQ(info.Year, QString::fromUtf8(tagging.expected.year));
        EXPECT_EQ(info.Genre, QString::fromUtf8(tagging.expected.genre));
        EXPECT_EQ(info.BitRate, 128);
        EXPECT_EQ(info.Seconds, 3);
    }
    if (!skipped.isEmpty())
        GTEST_SKIP() << "cases skipped: " << skipped.join(QStringLiteral("; ")).toStdString();
}

struct Attaching {
    const char* what;
    QStringList tools;
    QList<QStringList> commands;
    // The picture file whose bytes the tag should carry, or empty for none.
    const char* picture;
    ID3v2Attachments::Format format;
    const char* lyrics;
};

std::vector<Attaching> attachings()
{
    using Format = ID3v2Attachments::Format;
    return {
        {"eyeD3, ID3v2.4: a front cover and lyrics in UTF-8",
         {"eyeD3"},
         {{"eyeD3", "-Q", "--to-v2.4", "--add-image", "cover.jpg:FRONT_COVER", "--add-lyrics", "lyrics.txt",
           "song.mp3"}},
         "cover.jpg",
         Format::Jpeg,
         "Ünder the Sea\nSecond line"},
        {"eyeD3, ID3v2.3 in UTF-16: the front cover behind a back cover",
         {"eyeD3"},
         {{"eyeD3", "-Q", "--to-v2.3", "--encoding", "utf16", "--add-image", "cover.png:BACK_COVER:back",
           "--add-image", "cover.jpg:FRONT_COVER:front", "--add-lyrics", "lyrics.txt", "song.mp3"}},
         "cover.jpg",
         Format::Jpeg,
         "Ünder the Sea\nSecond line"},
        {"mid3v2: a PNG of another type and lyrics with a description",
         {"mid3v2"},
         {{"mid3v2", "-p", "cover.png:Sleeve:4:image/png", "--USLT", "notes:Hello lyric 東京:eng",
           "song.mp3"}},
         "cover.png",
         Format::Png,
         "Hello lyric 東京"},
    };
}

TEST(TaggersTest, TodaysCoversAndLyricsAreRead)
{
    SKIP_WITHOUT_TOOLS(QStringLiteral("ffmpeg"));
    QStringList skipped;
    for (const Attaching& attaching : attachings()) {
        SCOPED_TRACE(attaching.what);
        const QStringList absent = debiantools::missing(attaching.tools);
        if (!absent.isEmpty()) {
            skipped << QString::fromUtf8(attaching.what) + QStringLiteral(": needs ") +
                           absent.join(QStringLiteral(", "));
            continue;
        }
        TestFolder folder;
        ASSERT_EQ(debiantools::untaggedMp3(folder.path(), kSong), QString());
        for (const char* cover : {"cover.jpg", "cover.png"})
            ASSERT_EQ(debiantools::run(folder.path(), QStringLiteral("ffmpeg"),
                                       {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=s=320x320",
                                        "-frames:v", "1", cover}),
                      QString());
        folder.write(QStringLiteral("lyrics.txt"), "\xC3\x9Cnder the Sea\nSecond line\n");
        for (QStringList command : attaching.commands) {
            const QString program = command.takeFirst();
            ASSERT_EQ(debiantools::run(folder.path(), program, command), QString());
        }
        ID3v2Attachments tag;
        ASSERT_TRUE(tag.LoadFromFile(folder.file(kSong)));
        QFile picture(folder.file(QString::fromLatin1(attaching.picture)));
        ASSERT_TRUE(picture.open(QIODevice::ReadOnly));
        EXPECT_EQ(tag.PictureFormat, attaching.format);
        EXPECT_EQ(tag.Picture, picture.readAll());
        EXPECT_EQ(tag.Lyrics, QString::fromUtf8(attaching.lyrics));
        // The scan still reads the texts of a tag holding pictures.
        EXPECT_EQ(ReadFileInfo(folder.file(kSong)).BitRate, 128);
    }
    if (!skipped.isEmpty())
        GTEST_SKIP() << "cases skipped: " << skipped.join(QStringLiteral("; ")).toStdString();
}

TEST(TaggersTest, LameTagsAndItsOwnUntaggedStream)
{
    SKIP_WITHOUT_TOOLS(QStringLiteral("sox"), QStringLiteral("lame"));
    TestFolder folder;
    ASSERT_EQ(debiantools::run(folder.path(), QStringLiteral("sox"),
                               {"-n", "-r", "44100", "-c", "2", "tone.wav", "synth", "3", "sine", "440"}),
              QString());
    ASSERT_EQ(debiantools::run(folder.path(), QStringLiteral("lame"),
                               {"--silent", "-b", "192", "tone.wav", "plain.mp3"}),
              QString());
    ASSERT_EQ(
        debiantools::run(folder.path(), QStringLiteral("lame"),
                         {"--silent", "-b", "128", "--tt", "Tïtle", "--ta", "Ärtist", "--tl", "Album", "--ty",
                          "2001", "--tg", "Rock", "--id3v2-only", "--id3v2-utf16", "tone.wav", "tagged.mp3"}),
        QString());
    const FileInfo plain = ReadFileInfo(folder.file(QStringLiteral("plain.mp3")));
    EXPECT_EQ(plain.BitRate, 192);
    EXPECT_EQ(plain.Seconds, 3);
    EXPECT_TRUE(plain.Title.isEmpty());
    const FileInfo tagged = ReadFileInfo(folder.file(QStringLiteral("tagged.mp3")));
    EXPECT_EQ(tagged.Title, QString::fromUtf8("Tïtle"));
    EXPECT_EQ(tagged.Artist, QString::fromUtf8("Ärtist"));
    EXPECT_EQ(tagged.Album, QStringLiteral("Album"));
    EXPECT_EQ(tagged.Year, QStringLiteral("2001"));
    EXPECT_EQ(tagged.Genre, QStringLiteral("Rock"));
}

} // namespace
