// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/id3v2replaygain.h"
#include "support/mp3builder.h"
#include "support/testfolder.h"

#include <gtest/gtest.h>

namespace {

using mp3::Frame;

// A user text frame: encoding 0, the description, a zero, the value.
QByteArray txxx(const QByteArray& description, const QByteArray& value)
{
    // Encoding 0 is Latin-1, and the zero ends the description.
    return QByteArray(1, '\0') + description + '\0' + value;
}

// Descriptions match in any letter case, and the OTHER frame is ignored. A 2.2 tag uses the
// three-letter TXX frame.
TEST(ID3v2ReplayGain, ReadsTheFourValuesInEveryVersion)
{
    TestFolder folder;
    for (uint8_t version : {2, 3, 4}) {
        const QByteArray id = version == 2 ? "TXX" : "TXXX";
        const QByteArray tag = mp3::id3v2(version, {{version == 2 ? "TT2" : "TIT2", mp3::latin1Text("Song")},
                                                    {id, txxx("REPLAYGAIN_TRACK_GAIN", "-6.20 dB")},
                                                    {id, txxx("replaygain_album_gain", "+1.50 dB")},
                                                    {id, txxx("REPLAYGAIN_TRACK_PEAK", "0.988")},
                                                    {id, txxx("REPLAYGAIN_ALBUM_PEAK", "0.5")},
                                                    {id, txxx("OTHER", "9 dB")}});
        ID3v2ReplayGain gain;
        ASSERT_TRUE(gain.LoadFromFile(folder.write(QStringLiteral("v.mp3"), tag + mp3::stream({}, 4000))));
        // The exact comparisons hold because each text parses to the same double as the literal.
        EXPECT_EQ(gain.TrackGain, -6.2) << int(version);
        EXPECT_EQ(gain.AlbumGain, 1.5) << int(version);
        EXPECT_EQ(gain.TrackPeak, 0.988) << int(version);
        EXPECT_EQ(gain.AlbumPeak, 0.5) << int(version);
    }
}

TEST(ID3v2ReplayGain, ReadsUtf16AndUnsynchronisedFrames)
{
    TestFolder folder;
    // Encoding 1: a byte-order mark (0xFF 0xFE, which unsynchronisation follows with a zero)
    // before each text.
    const auto utf16 = [](const char* text) { return mp3::utf16Text(QString::fromLatin1(text), false).mid(1); };
    QByteArray content = QByteArray(1, '\1') + utf16("REPLAYGAIN_TRACK_GAIN") + utf16("-3.5 dB");
    // A zero goes after every 0xFF, as unsynchronisation writes it. Flag 0x02 on the 2.4 frame
    // tells the reader to take those zeros out.
    content.replace(QByteArray("\xFF", 1), QByteArray("\xFF\x00", 2));
    ID3v2ReplayGain gain;
    ASSERT_TRUE(gain.LoadFromFile(
        folder.write(QStringLiteral("u.mp3"), mp3::id3v2(4, {{"TXXX", content, 0x02}}) + mp3::stream({}, 4000))));
    EXPECT_EQ(gain.TrackGain, -3.5);
}

TEST(ID3v2ReplayGain, ParsesOnlyNumbersATaggerWrites)
{
    const struct {
        const char* text;
        std::optional<double> gain;
    } cases[] = {{"-6.20 dB", -6.2}, {"+1.5 dB", 1.5}, {" 3 db ", 3.0}, {"0", 0.0},   {"", std::nullopt},
                 {"dB", std::nullopt}, {"loud", std::nullopt}, {"61 dB", std::nullopt},
                 {"-1e400", std::nullopt}, {"nan", std::nullopt}, {"inf", std::nullopt}, {"1,5 dB", std::nullopt}};
    // A sign, spaces and "dB" in any case are accepted. Empty text, a unit alone, words, "61 dB",
    // an overflowing exponent, nan, inf and a comma decimal all give no value.
    for (const auto& c : cases)
        EXPECT_EQ(ID3v2ReplayGain::ParseGain(QString::fromLatin1(c.text)), c.gain) << c.text;
    // A peak below zero is no value.
    EXPECT_EQ(ID3v2ReplayGain::ParsePeak(QStringLiteral("-0.1")), std::nullopt);
}

TEST(ID3v2ReplayGain, ChoosesAlbumOrTrackAndKeepsThePeakBelowFullScale)
{
    ID3v2ReplayGain gain;
    // Decibels(true) prefers the album gain and falls back to the track gain; with no gain at all
    // the change is 0 dB.
    EXPECT_EQ(gain.Decibels(false), 0) << "no values: no change";
    gain.TrackGain = 4.0;
    EXPECT_EQ(gain.Decibels(true), 4.0) << "no album value: the track's";
    gain.AlbumGain = -2.0;
    EXPECT_EQ(gain.Decibels(true), -2.0);
    EXPECT_EQ(gain.Decibels(false), 4.0);
    gain.TrackPeak = 0.5; // 6.02 dB below full scale
    EXPECT_EQ(gain.Decibels(false), 4.0) << "6.02 dB of room: 4 dB fits";
    // 20·log10(1/0.8) ≈ 1.938 dB of room: the 4 dB gain is cut to that, so the peak stays below
    // full scale.
    gain.TrackPeak = 0.8; // 1.94 dB of room
    EXPECT_NEAR(gain.Decibels(false), 1.9382, 1e-3);
}

TEST(ID3v2ReplayGain, AFileWithoutATagHasNoValues)
{
    TestFolder folder;
    ID3v2ReplayGain gain;
    ASSERT_TRUE(gain.LoadFromFile(folder.write(QStringLiteral("plain.mp3"), mp3::stream({}, 4000))));
    // Every value stays empty when the file has no tag, yet the load succeeds.
    EXPECT_FALSE(gain.TrackGain || gain.AlbumGain || gain.TrackPeak || gain.AlbumPeak);
    EXPECT_FALSE(gain.LoadFromFile(folder.file(QStringLiteral("missing.mp3"))));
}

} // namespace
