// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/formatting.h"
#include "common/localnames.h"
#include "common/textcompare.h"
#include "library/mediarows.h"
#include "library/mymediadb.h"
#include "library/searchkeys.h"
#include "library/texttable.h"

#include <gtest/gtest.h>
#include <numeric>
#include <string>

namespace {

// Reduces a comparison result to -1, 0 or 1, so comparers that return different magnitudes can be
// checked for the same order; e.g. sign(-42) is 0 - 1 = -1.
int sign(int n)
{
    return (n > 0) - (n < 0);
}

// Views the bytes of a QByteArray for comparison with the string_view accessors; the view is valid
// only while utf8 lives, and a temporary argument lasts to the end of the full expression, which
// is enough for one EXPECT_EQ.
std::string_view bytesOf(const QByteArray& utf8)
{
    return {utf8.constData(), size_t(utf8.size())};
}

// Texts around every place where UTF-8 and UTF-16 orders part, letter case, prefixes, embedded
// zeros, scripts beyond Latin and the empty text.
const QString kTexts[] = {QString(),
                          QStringLiteral("a"),
                          QStringLiteral("A"),
                          QStringLiteral("ab"),
                          QStringLiteral("aB"),
                          QStringLiteral("_c"),
                          QStringLiteral("Harbour Lights 10"),
                          QStringLiteral("harbour lights 2"),
                          QStringLiteral("Harbour Lights 2 b"),
                          QString::fromUtf8("\xC3\x89mile"),
                          QString::fromUtf8("\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0"),
                          QString::fromUtf8("\xE6\x9D\xB1\xE4\xBA\xAC"),
                          QString::fromUtf16(u"\uD7FF"),
                          QString::fromUtf16(u"\uE000"),
                          QString::fromUtf16(u"\uFF21x"),
                          QString::fromUtf16(u"\U0001F3B5 song"),
                          QString::fromUtf16(u"\U0010FFFF"),
                          QString::fromUtf16(u"a\u0000b", 3),
                          QStringLiteral("["),
                          QString::fromUtf16(u"\uFEFFmark")};

// Builds a repeatable row whose fields take kTexts entries at different offsets from i, so each
// field pairs with different texts in neighbouring rows; with the 20 texts, rowOf(0) has the null
// text as title, kTexts[3] "ab" as artist and kTexts[5] "_c" as album.
MediaRow rowOf(size_t i)
{
    const size_t n = std::size(kTexts);
    MediaRow row;
    row.title = kTexts[i % n];
    row.artist = kTexts[(i + 3) % n];
    row.album = kTexts[(i + 5) % n];
    row.genre = kTexts[(i + 7) % n];
    row.year = kTexts[(i + 11) % n];
    row.folder = QStringLiteral("/music/") + kTexts[(i + 2) % n];
    row.fileName = kTexts[(i + 13) % n] + QStringLiteral(".mp3");
    // Only odd rows get a hash, so both hashed and unhashed rows occur; even rows keep a null
    // QString.
    row.sha1 = i % 2 ? QStringLiteral("urn:sha1:%1").arg(i) : QString();
    // Durations around the hundred hours where the shown text gets three digits, and below zero.
    const int32_t seconds[] = {0, 59, 3600, 359999, 360000, 3600000, -5, -3600};
    row.seconds = seconds[i % std::size(seconds)];
    // Quality is a multiple of 32 from 0 to 320; e.g. i = 1 gives 37 % 11 = 4, so 128.
    row.quality = int32_t(i * 37 % 11) * 32;
    // Size is a multiple of 1000 from 0 to 12000; e.g. i = 1 gives 7919 % 13 = 2, so 2000.
    row.size = int32_t(i * 7919 % 13) * 1000;
    // Icon cycles through -1, 0 and 1, so a negative icon is stored as well.
    row.icon = int(i % 3) - 1;
    // Track and disc run on cycles of 7 and 3, so rows share a disc yet differ in track, reaching
    // both branches of the Track comparison.
    row.track = int32_t(i * 5 % 7);
    row.disc = int32_t(i % 3);
    return row;
}

// Checks each stored field and the derived path, tagging every failure with the row index so a
// mismatch names its row.
void expectSameRow(const MediaRow& got, const MediaRow& want, size_t at)
{
    EXPECT_EQ(got.title, want.title) << at;
    EXPECT_EQ(got.artist, want.artist) << at;
    EXPECT_EQ(got.album, want.album) << at;
    EXPECT_EQ(got.genre, want.genre) << at;
    EXPECT_EQ(got.year, want.year) << at;
    EXPECT_EQ(got.folder, want.folder) << at;
    EXPECT_EQ(got.fileName, want.fileName) << at;
    EXPECT_EQ(got.sha1, want.sha1) << at;
    EXPECT_EQ(got.path(), want.path()) << at;
    EXPECT_EQ(got.quality, want.quality) << at;
    EXPECT_EQ(got.seconds, want.seconds) << at;
    EXPECT_EQ(got.size, want.size) << at;
    EXPECT_EQ(got.icon, want.icon) << at;
    EXPECT_EQ(got.track, want.track) << at;
    EXPECT_EQ(got.disc, want.disc) << at;
}

// How the list compared two rows when it kept them as MediaRows.
int listCompare(const MediaRow& a, const MediaRow& b, MediaRows::Field field)
{
    switch (field) {
    case MediaRows::Field::Title: return CompareLowered(a.title, b.title);
    case MediaRows::Field::Artist: return CompareLowered(a.artist, b.artist);
    case MediaRows::Field::Album: return CompareLowered(a.album, b.album);
    case MediaRows::Field::Genre: return CompareLowered(a.genre, b.genre);
    case MediaRows::Field::Year: return CompareLowered(a.year, b.year);
    case MediaRows::Field::Quality: return CompareNumbers(a.quality, b.quality);
    // Duration is ordered by its formatted text, lowered, not by the number of seconds, so
    // MediaRows must match a text order here.
    case MediaRows::Field::Duration: return CompareLowered(FormatDuration(a.seconds), FormatDuration(b.seconds));
    case MediaRows::Field::Size: return CompareNumbers(a.size, b.size);
    case MediaRows::Field::Track:
        // Disc decides first; the track number counts only between rows on the same disc.
        return a.disc != b.disc ? CompareNumbers(a.disc, b.disc) : CompareNumbers(a.track, b.track);
    case MediaRows::Field::FileName: return CompareLowered(a.fileName, b.fileName);
    case MediaRows::Field::Folder: return CompareLowered(a.folder, b.folder);
    }
    // Reached only for a value outside the listed fields, which counts as equal.
    return 0;
}

// Forty rows go through all 20 texts twice and all eight durations five times, each read back
// whole and through the hash and byte accessors.
TEST(MediaRows, RowsReadBackAsTheyWereGiven)
{
    MediaRows rows;
    std::vector<MediaRow> given;
    for (size_t i = 0; i < 40; ++i) {
        given.push_back(rowOf(i));
        rows.append(given.back());
    }
    ASSERT_EQ(rows.size(), given.size());
    for (size_t i = 0; i < given.size(); ++i) {
        expectSameRow(rows.row(i), given[i], i);
        // hashed reports whether a sha1 was given; rowOf leaves it null on even rows.
        EXPECT_EQ(rows.hashed(i), !given[i].sha1.isEmpty()) << i;
        // The byte accessors must hold exactly the UTF-8 of the given text, including the embedded
        // zero of kTexts[17], which the sized views keep.
        EXPECT_EQ(rows.titleBytes(i), bytesOf(given[i].title.toUtf8())) << i;
        EXPECT_EQ(rows.artistBytes(i), bytesOf(given[i].artist.toUtf8())) << i;
    }
}

// Fields read from the library come as SQLite holds them; bytes that are not plain UTF-8 read as
// a QString shows them, as the list always showed them; a file name keeps its bytes.
TEST(MediaRows, FieldsOfTheLibraryReadAsTheirTextsShow)
{
    // Each case carries its size so bytes after an embedded zero still count.
    const struct {
        const char* bytes;
        size_t size;
    } cases[] = {{"Plain", 5},
                 {"", 0},
                 {"\xC3\xA9t\xC3\xA9", 5},
                 {"\xF0\x9F\x8E\xB5", 4},
                 {"caf\xE9", 4},              // Latin-1, not UTF-8
                 {"\xEF\xBB\xBFmarked", 9},   // a byte order mark, passed over
                 {"\xEF\xBB\xBF\xEF\xBB\xBFx", 7}, // and a second one, a character
                 {"\xEF\xBB\xBF\xEF\xBB\xBF\xEF\xBB\xBF\x9D\xC6-", 12}, // two left, and stray bytes
                 {"\xED\xA0\x80x", 4},        // an encoded surrogate
                 {"\xC0\xAF", 2},             // overlong
                 {"a\0b", 3},
                 {"\xE6\x9D", 2}};            // cut short
    // The second argument of append is read back below as the row's icon.
    MediaRows rows;
    for (const auto& c : cases) {
        const std::string_view text(c.bytes, c.size);
        MediaFields f;
        // Title, artist and file name get the same bytes, so the text fields, which read as
        // QString shows them, can be set against the file name, which keeps raw bytes.
        f.title = text;
        f.fileName = text;
        f.artist = text;
        f.folder = "/music";
        f.fileSize = 7;
        rows.append(f, 2);
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
        // The expected text is whatever QString::fromUtf8 makes of the bytes, so bytes that are
        // not UTF-8 must come out exactly as Qt replaces them.
        const QString shown = QString::fromUtf8(cases[i].bytes, qsizetype(cases[i].size));
        EXPECT_EQ(rows.title(i), shown) << i;
        EXPECT_EQ(rows.artist(i), shown) << i;
        // Title bytes are the UTF-8 of that shown text, so bytes that were not UTF-8 come back
        // re-encoded rather than as given.
        EXPECT_EQ(rows.titleBytes(i), bytesOf(shown.toUtf8())) << i;
        // A file name is its bytes, whatever they are.
        const QByteArray name(cases[i].bytes, qsizetype(cases[i].size));
        EXPECT_EQ(rows.fileNameBytes(i), bytesOf(name)) << i;
        // The QString file name must encode back to the very bytes given, and the path joins the
        // folder and the name with one slash.
        EXPECT_EQ(EncodeFileName(rows.fileName(i)), name) << i;
        EXPECT_EQ(EncodeFileName(rows.path(i)), "/music/" + name) << i;
        // Size comes from fileSize; no sha1 was given, so the row is not hashed.
        EXPECT_EQ(rows.size(i), 7);
        EXPECT_EQ(rows.icon(i), 2);
        EXPECT_FALSE(rows.hashed(i));
    }
}

// Three rounds of 200 adds over only 150 texts: the numbers from the first 150 adds are kept, and
// every later add of the same text, including i from 150 to 199 in the first round, which wraps to
// 0..49, must return the kept number.
TEST(TextTable, KeepsEachTextOnce)
{
    TextTable table;
    std::vector<uint32_t> numbers;
    for (int round = 0; round < 3; ++round)
        for (size_t i = 0; i < 200; ++i) {
            const uint32_t number = table.add(QStringLiteral("Artist %1").arg(i % 150));
            if (round == 0 && i < 150)
                numbers.push_back(number);
            else
                EXPECT_EQ(number, numbers[i % 150]) << i;
        }
    // Six hundred adds leave 150 entries.
    EXPECT_EQ(table.size(), 150u);
    for (size_t i = 0; i < 150; ++i)
        EXPECT_EQ(table.text(numbers[i]), QStringLiteral("Artist %1").arg(i));
    // Bytes and the text they read as are one text; so are a null and an empty text.
    EXPECT_EQ(table.add(std::string_view("caf\xE9")), table.add(QString::fromUtf8("caf\xE9")));
    // A byte view of plain ASCII text finds the number its QString form was given.
    EXPECT_EQ(table.add(std::string_view("Artist 7")), numbers[7]);
    EXPECT_EQ(table.add(QString()), table.add(QStringLiteral("")));
    EXPECT_EQ(table.add(std::string_view()), table.add(QString()));
}

// ranks is indexed by the numbers add returns; comparing two ranks as numbers must give the sign
// CompareLowered gives the texts, for every ordered pair of kTexts, a text with itself included.
// Adding a text again inside the loop only returns its number, as the test above shows.
TEST(TextTable, RanksOrderAsTheListCompares)
{
    TextTable table;
    for (const QString& text : kTexts)
        table.add(text);
    const std::vector<uint32_t> ranks = table.ranks();
    for (const QString& a : kTexts)
        for (const QString& b : kTexts)
            EXPECT_EQ(sign(CompareNumbers(ranks[table.add(a)], ranks[table.add(b)])), sign(CompareLowered(a, b)))
                << qPrintable(a) << " / " << qPrintable(b);
}

// For every pair of kTexts the UTF-8 comparers must agree in sign with their UTF-16 counterparts:
// CompareLoweredUtf8 with CompareLowered, and CompareUtf8 with CompareCodePoints both with and
// without folding.
TEST(CompareLoweredUtf8, OrdersAsCompareLoweredInUtf16)
{
    for (const QString& a : kTexts)
        for (const QString& b : kTexts) {
            // x and y are named so the views from bytesOf stay valid through all the expectations
            // of this pass.
            const QByteArray x = a.toUtf8();
            const QByteArray y = b.toUtf8();
            EXPECT_EQ(sign(CompareLoweredUtf8(bytesOf(x), bytesOf(y))), sign(CompareLowered(a, b)))
                << qPrintable(a) << " / " << qPrintable(b);
            for (const bool fold : {false, true})
                EXPECT_EQ(sign(CompareUtf8(bytesOf(x), bytesOf(y), fold)), sign(CompareCodePoints(a, b, fold)))
                    << qPrintable(a) << " / " << qPrintable(b) << " folded " << fold;
        }
}

// rowOf(i * 7) for 60 rows: 7 shares no factor with the 20 texts or the eight durations, so i * 7
// visits every text at each offset and every duration.
TEST(MediaRows, EachFieldOrdersAsTheListComparedRows)
{
    MediaRows rows;
    std::vector<MediaRow> given;
    for (size_t i = 0; i < 60; ++i) {
        given.push_back(rowOf(i * 7));
        rows.append(given.back());
    }
    const MediaRows::Field fields[] = {MediaRows::Field::Title,   MediaRows::Field::Artist,
                                       MediaRows::Field::Album,   MediaRows::Field::Track,
                                       MediaRows::Field::Genre,   MediaRows::Field::Year,
                                       MediaRows::Field::Quality, MediaRows::Field::Duration,
                                       MediaRows::Field::Size,    MediaRows::Field::FileName,
                                       MediaRows::Field::Folder};
    for (const MediaRows::Field field : fields) {
        // The Order's compare takes two row indices and is checked against listCompare for all
        // 3600 ordered pairs of each field; ASSERT stops the test at the first mismatch rather
        // than reporting thousands.
        const MediaRows::Order order = rows.orderBy(field);
        for (size_t a = 0; a < given.size(); ++a)
            for (size_t b = 0; b < given.size(); ++b)
                ASSERT_EQ(sign(order.compare(a, b)), sign(listCompare(given[a], given[b], field)))
                    << int(field) << ": " << a << " / " << b;
    }
}

TEST(MediaRows, ChangedRemovedAndReorderedRows)
{
    MediaRows rows;
    for (size_t i = 0; i < 6; ++i)
        rows.append(rowOf(i));
    std::vector<MediaRow> expected;
    for (size_t i = 0; i < 6; ++i)
        expected.push_back(rowOf(i));

    MediaRow changed = rowOf(2);
    changed.title = QString::fromUtf8("Ch\xC3\xA2nged");
    changed.artist = kTexts[10];
    changed.fileName = QStringLiteral("renamed.mp3");
    // set replaces the whole of row 2, bringing new title, artist and file name texts.
    rows.set(2, changed);
    expected[2] = changed;
    // setSha1 changes only the hash of row 3, and the expected copy does the same.
    rows.setSha1(3, QStringLiteral("urn:sha1:NEW"));
    expected[3].sha1 = QStringLiteral("urn:sha1:NEW");
    // Erasing row 0 moves the later rows down, so old rows 1..5 are 0..4 before the reorder.
    rows.erase(0);
    expected.erase(expected.begin());
    // Each entry is the old index of the row that takes that place: the new row 0 is the old row
    // 4, as the expected vector is rebuilt.
    rows.reorder(std::vector<int>{4, 2, 0, 1, 3});
    expected = {expected[4], expected[2], expected[0], expected[1], expected[3]};

    ASSERT_EQ(rows.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        expectSameRow(rows.row(i), expected[i], i);
}

// Keys laid out from the list's UTF-8 find what keys laid out from the same texts in UTF-16 find.
TEST(SearchKeys, Utf8AndUtf16TextsLayOutAlike)
{
    SearchKeys fromUtf16;
    SearchKeys fromUtf8;
    std::vector<QByteArray> held;
    // Each row's title, artist and album go into both key sets, once as QStrings and once as UTF-8
    // views.
    for (size_t i = 0; i < std::size(kTexts); ++i) {
        const MediaRow row = rowOf(i);
        fromUtf16.add(row.title, row.artist, row.album);
        // held keeps the UTF-8 arrays alive while add reads their views.
        held = {row.title.toUtf8(), row.artist.toUtf8(), row.album.toUtf8()};
        fromUtf8.add(bytesOf(held[0]), bytesOf(held[1]), bytesOf(held[2]));
    }
    // Folding that changes a character's length in UTF-8 (Kelvin sign to k, U+023A to U+2C65).
    fromUtf16.add(QString::fromUtf16(u"\u212A\u023A"), QString(), QString());
    fromUtf8.add(std::string_view("\xE2\x84\xAA\xC8\xBA"), {}, {});
    const char* const words[] = {"a", "harbour", "2 b", "\xC3\xA9", "\xD0\xBC\xD0\xBE", "\xE6\x9D\xB1",
                                 "\xEF\xBC\xA1", "song", "_", "k\xE2\xB1\xA5", "["};
    // Each word's key is made once, from its case-folded UTF-16 form, so both sets are searched
    // with the same key.
    for (const char* word : words) {
        const std::string key = SearchKeys::keyOf(QString::fromUtf8(word).toCaseFolded());
        // Both flag vectors start with every entry set to 1 and sized to their own set; after
        // narrow they must be equal and keep at least one entry nonzero.
        std::vector<uint8_t> a(fromUtf16.size(), 1);
        std::vector<uint8_t> b(fromUtf8.size(), 1);
        fromUtf16.narrow(key, a);
        fromUtf8.narrow(key, b);
        EXPECT_EQ(a, b) << word;
        EXPECT_NE(std::accumulate(a.begin(), a.end(), 0), 0) << word << " is found somewhere";
    }
}

} // namespace
