// SPDX-License-Identifier: GPL-3.0-or-later
// Audio metadata: the XML block of query hits both ways, and what our own MP3 files tell of
// themselves for it.
#include "gnutella/net/mp3summary.h"
#include "gnutella/net/mp3tags.h"
#include "gnutella/net/sharedindex.h"
#include "gnutella/protocol/audioxml.h"
#include "gnutella/protocol/queryhit.h"
#include "support/mp3builder.h"
#include "support/testalbum.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <zlib.h>

using namespace gnutella;

namespace {

QByteArray zlibOf(const QByteArray& text)
{
    uLongf size = compressBound(uLong(text.size()));
    QByteArray out(qsizetype(size), '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(text.constData()),
             uLong(text.size()));
    return out.left(qsizetype(size));
}

const QByteArray kTwoSongs =
    "<?xml version=\"1.0\"?><audios><audio title=\"Yesterday\" artist=\"The Band\" album=\"Help\" "
    "bitrate=\"192\" seconds=\"125\" index=\"1\"/><audio bitrate=\"128.0\" index=\"0\"/></audios>";

} // namespace

TEST(AudioXml, ReadsTheBlocksServentsSend)
{
    struct Case {
        const char* what;
        QByteArray block;
        std::map<int, std::pair<uint32_t, uint32_t>> expected; // index -> bit rate, seconds
    };
    const std::vector<Case> cases = {
        {"plain", kTwoSongs, {{0, {128, 0}}, {1, {192, 125}}}},
        {"marked plain, NUL ended", "{}" + kTwoSongs + QByteArray(1, '\0'), {{0, {128, 0}}, {1, {192, 125}}}},
        {"deflated", "{deflate}" + zlibOf(kTwoSongs), {{0, {128, 0}}, {1, {192, 125}}}},
        {"without index, in order",
         "<audios><audio bitrate=\"320\"/><audio seconds=\"61\"/></audios>",
         {{0, {320, 0}}, {1, {0, 61}}}},
        {"broken half way", "<audios><audio bitrate=\"64\" index=\"2\"/><audio bitr", {{2, {64, 0}}}},
        {"nonsense numbers", "<audios><audio bitrate=\"-5\" seconds=\"1e300\" index=\"0\"/></audios>", {}},
        {"index out of range", "<audios><audio bitrate=\"64\" index=\"9999\"/></audios>", {}},
        {"bytes after the deflated end", "{deflate}" + zlibOf(kTwoSongs) + "junk", {}},
        {"corrupt deflate", "{deflate}" + QByteArray("\x78\x9c garbage", 10), {}},
        {"not XML", "just some bytes", {}},
    };
    for (const Case& c : cases) {
        const auto entries = AudioXml::read(c.block);
        std::map<int, std::pair<uint32_t, uint32_t>> got;
        for (const auto& [index, info] : entries)
            if (info.bitRate || info.seconds)
                got[index] = {info.bitRate, info.seconds};
        EXPECT_EQ(got, c.expected) << c.what;
    }
    const auto entries = AudioXml::read(kTwoSongs);
    EXPECT_EQ(entries.at(1).title, QStringLiteral("Yesterday"));
    EXPECT_EQ(entries.at(1).artist, QStringLiteral("The Band"));
    EXPECT_EQ(entries.at(1).album, QStringLiteral("Help"));
}

TEST(AudioXml, ReadsAnAlbumsDetailsOrNothing)
{
    struct Case {
        const char* attributes;
        const char* album;
        uint32_t track;
        uint32_t total;
        const char* year;
        const char* genre;
    };
    const std::vector<Case> cases = {
        {R"(album="Kind of Blue" track="3" year="1959" genre="Jazz")", "Kind of Blue", 3, 0, "1959", "Jazz"},
        {R"(album=" Padded " track=" 7/12 " year="1999-05-01")", "Padded", 7, 12, "1999", ""},
        {R"(track="12/12")", "", 12, 12, "", ""},
        {R"(track="999")", "", 999, 0, "", ""},
        {R"(track="1000")", "", 0, 0, "", ""},
        {R"(track="0")", "", 0, 0, "", ""},
        {R"(track="99/3")", "", 0, 0, "", ""},
        {R"(track="3/")", "", 3, 0, "", ""},
        {R"(track="two")", "", 0, 0, "", ""},
        {R"(track="-4")", "", 0, 0, "", ""},
        {R"(track="4.5")", "", 0, 0, "", ""},
        {R"(track="٤")", "", 0, 0, "", ""},
        {R"(track="0004/0012")", "", 4, 12, "", ""},
        {R"(year="19595")", "", 0, 0, "", ""},
        {R"(year="59")", "", 0, 0, "", ""},
        {R"(year="circa 1960")", "", 0, 0, "", ""},
    };
    for (const Case& c : cases) {
        const QByteArray block =
            QByteArray("<audios><audio bitrate=\"128\" index=\"0\" ") + c.attributes + "/></audios>";
        const auto entries = AudioXml::read(block);
        ASSERT_EQ(entries.count(0), 1u) << c.attributes;
        const AudioInfo& info = entries.at(0);
        EXPECT_EQ(info.album, QString::fromUtf8(c.album)) << c.attributes;
        EXPECT_EQ(info.track, c.track) << c.attributes;
        EXPECT_EQ(info.trackTotal, c.total) << c.attributes;
        EXPECT_EQ(info.year, QString::fromUtf8(c.year)) << c.attributes;
        EXPECT_EQ(info.genre, QString::fromUtf8(c.genre)) << c.attributes;
    }
    const auto longGenre =
        AudioXml::read("<audios><audio genre=\"" + QByteArray(5000, 'g') + "\"/></audios>");
    ASSERT_EQ(longGenre.count(0), 1u);
    EXPECT_EQ(longGenre.at(0).genre.size(), AudioXml::MaxTextLength);
}

TEST(AudioXml, InflatingIsBounded)
{
    const QByteArray huge = "<audios>" + QByteArray(4 * 1024 * 1024, ' ') + "<audio bitrate=\"1\"/></audios>";
    const QByteArray bomb = "{deflate}" + zlibOf(huge);
    ASSERT_LE(bomb.size(), AudioXml::MaxBlockBytes);
    EXPECT_TRUE(AudioXml::read(bomb).empty());
}

TEST(AudioXml, HitsCarryTheirRecordsMetadataBothWays)
{
    QueryHitPayload hit;
    hit.port = 6346;
    hit.ip = (127u << 24) | 1u;
    hit.results = {{1, 4000000, QStringLiteral("Band - Song.mp3"), {}},
                   {2, 123, QStringLiteral("notes.txt"), {}},
                   {3, 5000000, QStringLiteral("Band - Other.mp3"), {}}};
    AudioInfo& song = hit.results[0].audio;
    song = {128, 250, QStringLiteral("Song"), QStringLiteral("Band"), QStringLiteral("Best Of")};
    song.track = 4;
    song.year = QStringLiteral("2003");
    song.genre = QStringLiteral("Rock");
    hit.results[2].audio.bitRate = 320;
    hit.vendor = "TVRN";
    hit.needsPush = true;
    hit.serventGuid = QByteArray(16, '\x42');
    // The private area holds the push proxies' GGEP block before the XML.
    hit.pushProxies = {HostAddress{0x7F000002, 6350}};
    const auto decoded = QueryHitPayload::decode(hit.encode());
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->results.size(), 3u);
    EXPECT_EQ(decoded->results[0].audio.bitRate, 128u);
    EXPECT_EQ(decoded->results[0].audio.seconds, 250u);
    EXPECT_EQ(decoded->results[0].audio.title, QStringLiteral("Song"));
    EXPECT_EQ(decoded->results[0].audio.album, QStringLiteral("Best Of"));
    EXPECT_EQ(decoded->results[0].audio.track, 4u);
    EXPECT_EQ(decoded->results[0].audio.year, QStringLiteral("2003"));
    EXPECT_EQ(decoded->results[0].audio.genre, QStringLiteral("Rock"));
    EXPECT_FALSE(decoded->results[1].audio.known());
    EXPECT_EQ(decoded->results[2].audio.bitRate, 320u);
    EXPECT_TRUE(decoded->needsPush) << "the flags stay where they were";
    EXPECT_EQ(decoded->pushProxies, hit.pushProxies);
    EXPECT_EQ(decoded->serventGuid, hit.serventGuid);

    // An XML size beyond the trailer is ignored, the hit kept.
    QByteArray lying = hit.encode();
    const qsizetype sizeAt = lying.indexOf("TVRN") + 7;
    lying[sizeAt + 1] = char(0x7F);
    const auto kept = QueryHitPayload::decode(lying);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->results[0].audio.bitRate, 0u);
}

TEST(Mp3Summary, BitRateAndLengthOfOurFiles)
{
    using namespace mp3;
    const Header cbr128;
    Header mono64;
    mono64.version = Mpeg2;
    mono64.bitRateIndex = 8; // 64 kbit/s for MPEG 2 Layer III
    mono64.mode = 3;
    Header at32k;
    at32k.sampleRateIndex = 2; // 32000 Hz: a frame lasts 36 ms
    const QByteArray tag = id3v1("Song", "Band", "Album", "2001", 1);
    struct Case {
        const char* what;
        QByteArray bytes;
        uint32_t bitRate;
        uint32_t seconds;
    };
    const std::vector<Case> cases = {
        {"constant 128 kbit/s, 10 s", stream(cbr128, 160000), 128, 10},
        {"behind an ID3v2 tag, with ID3v1",
         id3v2(3, {{"TIT2", latin1Text("x")}}, 3000) + stream(cbr128, 160000) + tag, 128, 10},
        {"MPEG 2 mono", stream(mono64, 80000), 64, 10},
        {"VBR header counts the frames", vbrStream(at32k, "Xing", 500, 360000, 360000), 160, 18},
        {"garbage before the audio", QByteArray(777, '\xFF') + stream(cbr128, 160000), 128, 10},
        {"not audio", QByteArray(5000, 'x'), 0, 0},
        {"a lone sync word", QByteArray("\xFF\xFB\x90\x00", 4) + QByteArray(300, '\0'), 0, 0},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Case& c : cases) {
        const QString path = dir.filePath(QStringLiteral("song.mp3"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.bytes);
        file.close();
        const AudioInfo info = Mp3Summary::ofFile(path);
        EXPECT_EQ(info.bitRate, c.bitRate) << c.what;
        EXPECT_EQ(info.seconds, c.seconds) << c.what;
    }
}

// An ID3v1.1 tag: the comment ends early with a zero byte, and the track follows it.
QByteArray id3v11(const QByteArray& title, const QByteArray& album, uint8_t track)
{
    QByteArray tag = mp3::id3v1(title, "Band", album, "2001", 17);
    tag[125] = '\0';
    tag[126] = char(track);
    return tag;
}

TEST(Mp3Tags, EachDetailComesFromTheID3v2TagWhenItGivesIt)
{
    using namespace mp3;
    const QList<Frame> full = {{"TIT2", latin1Text("Title Two")},
                               {"TPE1", utf16Text(QStringLiteral("Bänd"), false)},
                               {"TALB", utf8Text(QStringLiteral("Älbum"))},
                               {"TYER", latin1Text("1999")},
                               {"TCON", latin1Text("(8)")}};
    const QByteArray bigPicture(Mp3Tags::HeadBytes, 'p');
    struct Case {
        const char* what;
        QByteArray head;
        QByteArray tail;
        const char* title;
        const char* artist;
        const char* album;
        const char* year;
        const char* genre;
        uint32_t track;
    };
    const std::vector<Case> cases = {
        {"ID3v1 alone",
         {},
         id3v1("Song", "Band", "Album", "2001", 17),
         "Song",
         "Band",
         "Album",
         "2001",
         "Rock",
         0},
        {"ID3v1.1 gives the track",
         {},
         id3v11("Song", "Album", 7),
         "Song",
         "Band",
         "Album",
         "2001",
         "Rock",
         7},
        {"ID3v2 alone", id3v2(3, full), {}, "Title Two", "Bänd", "Älbum", "1999", "Jazz", 0},
        {"ID3v2 wins", id3v2(3, full), id3v11("Song", "Album", 4), "Title Two", "Bänd", "Älbum", "1999",
         "Jazz", 4},
        {"ID3v1 fills in",
         id3v2(4, {{"TIT2", utf8Text(QStringLiteral("Title Four"))}, {"TDRC", latin1Text("2004-05-06")}}),
         id3v11("Song", "Album", 12), "Title Four", "Band", "Album", "2004", "Rock", 12},
        {"ID3v2.2",
         id3v2(2, {{"TT2", latin1Text("Old")}, {"TAL", latin1Text("Record")}}),
         {},
         "Old",
         "",
         "Record",
         "",
         "",
         0},
        {"frames beyond the head are not read",
         id3v2(3, {{"TALB", latin1Text("Near")}, {"PRIV", bigPicture}, {"TIT2", latin1Text("Far")}}),
         {},
         "",
         "",
         "Near",
         "",
         "",
         0},
        {"a year that is none", id3v2(3, {{"TYER", latin1Text("soon")}}), {}, "", "", "", "", "", 0},
        {"no tags", stream(Header(), 4000), stream(Header(), 4000).right(128), "", "", "", "", "", 0},
    };
    for (const Case& c : cases) {
        AudioInfo info;
        info.bitRate = 128;
        const qint64 size = c.head.size() + 100000 + c.tail.size();
        Mp3Tags::fill(info, c.head.left(Mp3Tags::HeadBytes), c.tail, size);
        EXPECT_EQ(info.title, QString::fromUtf8(c.title)) << c.what;
        EXPECT_EQ(info.artist, QString::fromUtf8(c.artist)) << c.what;
        EXPECT_EQ(info.album, QString::fromUtf8(c.album)) << c.what;
        EXPECT_EQ(info.year, QString::fromUtf8(c.year)) << c.what;
        EXPECT_EQ(info.genre, QString::fromUtf8(c.genre)) << c.what;
        EXPECT_EQ(info.track, c.track) << c.what;
        EXPECT_EQ(info.bitRate, 128u) << "what the tags do not say stays: " << c.what;
    }
}

TEST(Mp3Summary, ASharedFileTellsItsStreamAndItsTags)
{
    using namespace mp3;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("track03.mp3"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(id3v2(3, {{"TALB", latin1Text("Long Album")}, {"TCON", latin1Text("Jazz")}}, 2000) +
               stream(Header(), 160000) + id3v11("Three", "Album", 3));
    file.close();
    const AudioInfo info = Mp3Summary::ofFile(path);
    EXPECT_EQ(info.bitRate, 128u);
    EXPECT_EQ(info.seconds, 10u);
    EXPECT_EQ(info.title, QStringLiteral("Three"));
    EXPECT_EQ(info.album, QStringLiteral("Long Album"));
    EXPECT_EQ(info.genre, QStringLiteral("Jazz"));
    EXPECT_EQ(info.track, 3u);
}

TEST(SharedIndex, SongsAreFoundByTheirTagsWhateverTheirNames)
{
    const TestAlbum album(QStringLiteral("Quillon Fenwright"), QStringLiteral("Marrowby Sessions"), 16 * 1024);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    write(album.fileName(3, TestAlbum::Naming::Plain), album.track(3));
    write(QStringLiteral("Marrowby.txt"), "not a song");
    SharedIndex shares;
    shares.scan(dir.path());
    const auto names = [&](const QString& query) {
        QStringList found;
        for (const SharedIndex::File* file : shares.match(query, {}, 100))
            found << file->name;
        return found;
    };
    const QStringList song{QStringLiteral("track03.mp3")};
    EXPECT_EQ(names(QStringLiteral("quillon marrowby")), song) << "artist and album";
    EXPECT_EQ(names(QStringLiteral("lantern")), song) << "the title";
    EXPECT_EQ(names(QStringLiteral("track03")), song) << "the name still";
    EXPECT_EQ(names(QStringLiteral("marrowby")), (QStringList{QStringLiteral("Marrowby.txt"), QStringLiteral("track03.mp3")}));
    EXPECT_TRUE(names(QStringLiteral("jazz")).isEmpty()) << "a genre is no word of the song";
}
