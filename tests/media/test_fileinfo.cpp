// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/fileinfo.h"
#include "support/mp3builder.h"
#include "support/testfolder.h"

#include <gtest/gtest.h>

namespace {

using mp3::latin1Text;

// An ID3v2 tag replaces the ID3v1 tag as a whole. Artist, album and year stay empty here though
// the trailing ID3v1 tag holds all three, and the genre comes from "(13)" in TCON rather than from
// ID3v1 genre 17.
TEST(ReadFileInfo, Id3v2WinsEvenWithEmptyTexts)
{
    TestFolder folder;
    const QString path = folder.write(
        QStringLiteral("a.mp3"),
        mp3::id3v2(3, {{"TIT2", latin1Text("V2 Title")}, {"TCON", latin1Text("(13)")}}) +
            mp3::stream({}, 160000) + mp3::id3v1("V1 Title", "V1 Artist", "V1 Album", "1990", 17));
    const FileInfo info = ReadFileInfo(path);
    EXPECT_EQ(info.Title, QStringLiteral("V2 Title"));
    EXPECT_TRUE(info.Artist.isEmpty());
    EXPECT_TRUE(info.Album.isEmpty());
    EXPECT_TRUE(info.Year.isEmpty());
    EXPECT_EQ(info.Genre, QStringLiteral("Pop")) << "the ID3v2 genre number, not the ID3v1 one";
    // At 128 kbit/s the 160,000 stream bytes take 16,000 bytes a second, so they play for 10
    // seconds.
    EXPECT_EQ(info.BitRate, 128);
    EXPECT_EQ(info.Seconds, 10);
}

// Track and disc numbers from each tag version's frames, "n" and "n/m" alike; bad ones unknown.
TEST(ReadFileInfo, TrackAndDiscOfEachTagVersion)
{
    QByteArray v11 = mp3::id3v1("T", "A", "B", "1990", 17);
    v11[126] = 7; // behind a zero at byte 125: an ID3v1.1 track number
    QByteArray v10 = mp3::id3v1("T", "A", "B", "1990", 17);
    v10.replace(97, 30, QByteArray(30, 'c')); // a comment of 30 letters: no track number
    // tagLast puts the tag after the audio, as ID3v1 is stored; ID3v2 tags go in front. A zero in
    // track, total or disc means unknown.
    const struct {
        const char* name;
        QByteArray tag;
        bool tagLast;
        int32_t track;
        int32_t total;
        int32_t disc;
    } cases[] = {
        {"2.2", mp3::id3v2(2, {{"TRK", latin1Text("4/11")}, {"TPA", latin1Text("2/2")}}), false, 4, 11, 2},
        {"2.3", mp3::id3v2(3, {{"TRCK", latin1Text("05")}, {"TPOS", latin1Text("1")}}), false, 5, 0, 1},
        {"2.4", mp3::id3v2(4, {{"TRCK", mp3::utf8Text(QStringLiteral("12/12"))}}), false, 12, 12, 0},
        {"2.3 bad", mp3::id3v2(3, {{"TRCK", latin1Text("99/3")}, {"TPOS", latin1Text("B")}}), false, 0, 0, 0},
        {"1.1", v11, true, 7, 0, 0},
        {"1.0", v10, true, 0, 0, 0},
    };
    TestFolder folder;
    // Each case rewrites the same a.mp3, so nothing read in one case can leak into the next.
    for (const auto& c : cases) {
        // 16,000 bytes is one second of stream.
        const QByteArray audio = mp3::stream({}, 16000);
        const FileInfo info =
            ReadFileInfo(folder.write(QStringLiteral("a.mp3"), c.tagLast ? audio + c.tag : c.tag + audio));
        EXPECT_EQ(info.Track, c.track) << c.name;
        EXPECT_EQ(info.TrackTotal, c.total) << c.name;
        EXPECT_EQ(info.Disc, c.disc) << c.name;
    }
}

TEST(ReadFileInfo, Id3v1TextsWithGenreName)
{
    TestFolder folder;
    const QString path = folder.write(
        QStringLiteral("a.mp3"), mp3::stream({}, 160000) + mp3::id3v1("T", "A", "B", "1990", 17));
    const FileInfo info = ReadFileInfo(path);
    EXPECT_EQ(info.Title, QStringLiteral("T"));
    EXPECT_EQ(info.Artist, QStringLiteral("A"));
    EXPECT_EQ(info.Album, QStringLiteral("B"));
    EXPECT_EQ(info.Year, QStringLiteral("1990"));
    EXPECT_EQ(info.Genre, QStringLiteral("Rock"));
}

// 40,000 bytes are 2.5 s and round to 2, 56,000 bytes are 3.5 s and round to 4, and 41,000 bytes
// are about 2.56 s and round to 3.
TEST(ReadFileInfo, SecondsRoundHalvesToEven)
{
    TestFolder folder;
    // At 128 kbit/s a second is 16,000 bytes.
    const std::pair<int, int> cases[] = {{40000, 2}, {56000, 4}, {41000, 3}};
    for (const auto& [bytes, seconds] : cases)
        EXPECT_EQ(ReadFileInfo(folder.write(QStringLiteral("a.mp3"), mp3::stream({}, bytes))).Seconds,
                  seconds)
            << bytes;
}

// Without a stream the reader returns nothing: a plain text file gets no duration or bit rate. A
// file of 5,000 zero bytes keeps even its valid ID3v1 tag unread, so the title stays empty.
TEST(ReadFileInfo, NoValidStreamGivesNothing)
{
    TestFolder folder;
    const FileInfo text = ReadFileInfo(folder.write(QStringLiteral("notes.txt"), "just text"));
    EXPECT_EQ(text.Seconds, 0);
    EXPECT_EQ(text.BitRate, 0);
    const FileInfo tagged = ReadFileInfo(folder.write(
        QStringLiteral("b.mp3"), QByteArray(5000, '\0') + mp3::id3v1("T", "A", "B", "1990", 1)));
    EXPECT_TRUE(tagged.Title.isEmpty());
    EXPECT_EQ(tagged.BitRate, 0);
}

} // namespace
