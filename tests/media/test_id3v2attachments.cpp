// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/id3v2attachments.h"
#include "support/mp3builder.h"
#include "support/testfolder.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

using mp3::Frame;
using Format = ID3v2Attachments::Format;

// Picture bytes that are told apart by their type and carry the bytes unsynchronisation
// changes (0xFF then 0x00).
QByteArray pictureBytes(char type)
{
    // The 0xFF 0x00 pairs in front and at the end are the bytes unsynchronisation changes. The
    // type byte fills 41 places, so pictures of different types never compare equal.
    return QByteArray("\xFF\xD8\xFF\x00 picture ") + type + QByteArray(40, type) +
           QByteArray("\xFF\x00\xFF\xD9", 4);
}

// An APIC content: encoding, MIME type, picture type, description, bytes.
QByteArray apic(const QByteArray& mime, char type, const QByteArray& bytes, uint8_t encoding = 0,
                const QByteArray& description = "desc")
{
    QByteArray content(1, char(encoding));
    content += mime + '\0' + type;
    content += description;
    // Encodings 1 and 2 are UTF-16, so their description ends on two zero bytes; the others end on
    // one.
    content += encoding == 1 || encoding == 2 ? QByteArray(2, '\0') : QByteArray(1, '\0');
    return content + bytes;
}

// A 2.2 PIC content: encoding, a three-letter format, picture type, description, bytes.
QByteArray pic(const QByteArray& format, char type, const QByteArray& bytes)
{
    // The 2.2 format is three fixed bytes with no zero after it, unlike the zero-ended MIME type
    // of APIC.
    return QByteArray(1, '\0') + format + type + "desc" + '\0' + bytes;
}

// A USLT content: encoding, language, description, text.
QByteArray uslt(uint8_t encoding, const QByteArray& description, const QByteArray& text)
{
    // No end is added after the description, so each caller passes its own terminator or none, as
    // the "no end" case does.
    return QByteArray(1, char(encoding)) + "eng" + description + text;
}

// Writes a 0xFF 0xFE mark, then each UTF-16 unit low byte first; ended adds a two-byte zero
// terminator.
QByteArray utf16(const QString& text, bool ended)
{
    QByteArray bytes("\xFF\xFE", 2);
    for (QChar c : text) {
        bytes += char(c.unicode() & 0xFF);
        bytes += char(c.unicode() >> 8);
    }
    return ended ? bytes + QByteArray(2, '\0') : bytes;
}

// The 4,000 bytes after the tag keep its frames inside the file, so only the tag's content decides
// each case.
struct AttachmentsTest : ::testing::Test {
    TestFolder folder;
    ID3v2Attachments tag;

    bool load(const QByteArray& tagBytes)
    {
        return tag.LoadFromFile(folder.write(QStringLiteral("a.mp3"), tagBytes + QByteArray(4000, '\x11')));
    }
};

struct PictureCase {
    const char* what;
    uint8_t version;
    QList<Frame> frames;
    Format format;
    // With -1 the frame must also leave Picture empty, as the check in the loop requires.
    int type; // -1 for no picture
};

// A front cover (type 3) with a known format wins over any other picture. Without one, the first
// picture of a known format is taken, and unknown MIME types, links and broken frames are skipped.
// "image/jpg" counts as JPEG, and 2.2 PIC frames use the three-letter formats PNG and JPG.
TEST_F(AttachmentsTest, PictureChoiceAndFormats)
{
    const std::vector<PictureCase> cases = {
        {"an APIC JPEG front cover", 3, {{"APIC", apic("image/jpeg", 3, pictureBytes(3))}}, Format::Jpeg, 3},
        {"a PNG in 2.4", 4, {{"APIC", apic("image/png", 0, pictureBytes(0))}}, Format::Png, 0},
        {"the front cover wins over earlier pictures",
         3,
         {{"APIC", apic("image/jpeg", 4, pictureBytes(4))}, {"APIC", apic("image/png", 3, pictureBytes(3))}},
         Format::Png,
         3},
        {"without a front cover the first picture",
         3,
         {{"APIC", apic("image/jpeg", 5, pictureBytes(5))}, {"APIC", apic("image/jpeg", 6, pictureBytes(6))}},
         Format::Jpeg,
         5},
        {"an unknown MIME type is no picture",
         3,
         {{"APIC", apic("image/gif", 3, pictureBytes(3))}},
         Format::None,
         -1},
        {"a front cover of unknown type gives way to a known picture",
         3,
         {{"APIC", apic("image/bmp", 3, pictureBytes(3))}, {"APIC", apic("image/jpg", 8, pictureBytes(8))}},
         Format::Jpeg,
         8},
        {"a link instead of bytes",
         3,
         {{"APIC", apic("-->", 3, "http://example.com/a.jpg")}},
         Format::None,
         -1},
        {"a UTF-16 description ends on two zero bytes",
         3,
         {{"APIC", apic("image/jpeg", 3, pictureBytes(3), 1, QByteArray("d\0e\0", 4))}},
         Format::Jpeg,
         3},
        {"a 2.2 PIC in PNG", 2, {{"PIC", pic("PNG", 3, pictureBytes(3))}}, Format::Png, 3},
        {"a 2.2 PIC in JPEG, second of two",
         2,
         {{"PIC", pic("GIF", 3, pictureBytes(3))}, {"PIC", pic("JPG", 7, pictureBytes(7))}},
         Format::Jpeg,
         7},
        {"APIC in a 2.2 tag is not its frame",
         2,
         {{"APIC", apic("image/jpeg", 3, pictureBytes(3))}},
         Format::None,
         -1},
        {"a content that ends inside its description",
         3,
         {{"APIC", QByteArray("\0image/jpeg\0\x03no end", 20)}},
         Format::None,
         -1},
        {"a compressed frame is left",
         3,
         {{"APIC", apic("image/jpeg", 3, pictureBytes(3)), 0x80}},
         Format::None,
         -1},
    };
    for (const PictureCase& c : cases) {
        SCOPED_TRACE(c.what);
        // 64 bytes of padding follow the frames, so frame parsing must stop at the padding.
        ASSERT_TRUE(load(mp3::id3v2(c.version, c.frames, 64)));
        EXPECT_EQ(tag.PictureFormat, c.format);
        EXPECT_EQ(tag.PictureType, c.type);
        EXPECT_EQ(tag.Picture, c.type >= 0 ? pictureBytes(char(c.type)) : QByteArray());
    }
}

TEST_F(AttachmentsTest, UnsynchronisedPicturesAreRestored)
{
    const QByteArray content = apic("image/jpeg", 3, pictureBytes(3));
    QByteArray unsynchronised;
    for (qsizetype i = 0; i < content.size(); ++i) {
        unsynchronised += content[i];
        if (uint8_t(content[i]) == 0xFF)
            unsynchronised += '\0';
    }
    // A 2.4 frame flagged as unsynchronised, with a data length in front of its content.
    const QByteArray length("\x00\x00\x01\x00", 4);
    // Flags 0x03 on a 2.4 frame mark it unsynchronised (0x02) and give it a data length indicator
    // (0x01). The four-byte length therefore comes before the content and is not part of the
    // picture.
    ASSERT_TRUE(load(mp3::id3v2(4, {{"APIC", length + unsynchronised, 0x03}})));
    EXPECT_EQ(tag.Picture, pictureBytes(3));
    // A 2.3 tag unsynchronised as a whole.
    ASSERT_TRUE(load(mp3::id3v2(3, {{"APIC", unsynchronised}}, 0, 0x80)));
    EXPECT_EQ(tag.Picture, pictureBytes(3));
}

TEST_F(AttachmentsTest, DamagedPictureFramesAreNotRead)
{
    const QByteArray whole = mp3::id3v2(3, {{"APIC", apic("image/jpeg", 3, pictureBytes(3))}});

    // The frame's size claims bytes beyond the tag: four times, and near 4 GiB.
    for (const QByteArray& size : {QByteArray("\x00\x00\x04\x00", 4), QByteArray("\xFF\xFF\xFF\xF0", 4)}) {
        QByteArray bytes = whole;
        // Bytes 14 to 17 hold the first frame's size, behind the 10-byte header and the 4-byte ID.
        // A frame that reaches past the tag gives no picture at all rather than a cut one.
        bytes.replace(14, 4, size);
        ASSERT_TRUE(load(bytes));
        EXPECT_EQ(tag.PictureFormat, Format::None);
        EXPECT_TRUE(tag.Picture.isEmpty());
    }

    // The file ends inside the picture, though the tag's own size would hold it.
    const QString cut = folder.write(QStringLiteral("cut.mp3"), whole.left(whole.size() - 10));
    ASSERT_TRUE(tag.LoadFromFile(cut));
    EXPECT_EQ(tag.PictureFormat, Format::None);
}

TEST_F(AttachmentsTest, PicturesOverTheCapAreNotRead)
{
    // A picture one byte over kMaxPictureBytes is passed over even as a front cover. The later PNG
    // of type 0 is then chosen as the first picture that fits.
    const QByteArray big(int(ID3v2Attachments::kMaxPictureBytes) + 1, '\xAB');
    ASSERT_TRUE(load(mp3::id3v2(
        3, {{"APIC", apic("image/jpeg", 3, big)}, {"APIC", apic("image/png", 0, pictureBytes(0))}})));
    EXPECT_EQ(tag.PictureFormat, Format::Png);
    EXPECT_EQ(tag.Picture, pictureBytes(0));
}

struct LyricsCase {
    const char* what;
    uint8_t version;
    QList<Frame> frames;
    QString lyrics;
};

// The description is skipped according to its encoding. In UTF-16 big-endian, the text ends at the
// first aligned pair of zero bytes, so "hi" is kept and "x" dropped. UTF-8 ends at a single zero.
TEST_F(AttachmentsTest, LyricsInEveryEncoding)
{
    const QString text = QString::fromUtf8("Ünder the sea\r\nLine two 東京");
    const QByteArray latin1 = QStringLiteral("Über alles\nzwei").toLatin1();
    const std::vector<LyricsCase> cases = {
        {"Latin-1, description skipped",
         3,
         {{"USLT", uslt(0, QByteArray("notes\0", 6), latin1)}},
         QStringLiteral("Über alles\nzwei")},
        {"UTF-16 with a byte-order mark, in description and text",
         3,
         {{"USLT", uslt(1, utf16(QStringLiteral("d"), true), utf16(text, true))}},
         text},
        {"UTF-16 big-endian",
         4,
         {{"USLT", uslt(2, QByteArray(2, '\0'), QByteArray("\0h\0i\0\0\0x", 9))}},
         QStringLiteral("hi")},
        {"UTF-8, text ended by a zero byte",
         4,
         {{"USLT", uslt(3, QByteArray(1, '\0'), text.toUtf8() + QByteArray("\0tail", 5))}},
         text},
        {"2.2 ULT", 2, {{"ULT", uslt(0, QByteArray(1, '\0'), "old lyric")}}, QStringLiteral("old lyric")},
        {"an empty first frame gives way to the next",
         3,
         {{"USLT", uslt(0, QByteArray(1, '\0'), "")}, {"USLT", uslt(0, QByteArray(1, '\0'), "second")}},
         QStringLiteral("second")},
        {"an unknown encoding", 3, {{"USLT", uslt(7, QByteArray(1, '\0'), "text")}}, QString()},
        {"a description without its end", 3, {{"USLT", uslt(0, "no end", "")}}, QString()},
    };
    for (const LyricsCase& c : cases) {
        SCOPED_TRACE(c.what);
        // 16 bytes of padding follow the lyrics frames.
        ASSERT_TRUE(load(mp3::id3v2(c.version, c.frames, 16)));
        EXPECT_EQ(tag.Lyrics, c.lyrics);
    }
}

TEST_F(AttachmentsTest, FilesWithoutTagsOrUnreadable)
{
    // A missing file fails to load, while a readable file without a tag loads with no picture and
    // no lyrics.
    EXPECT_FALSE(tag.LoadFromFile(folder.file(QStringLiteral("missing.mp3"))));
    ASSERT_TRUE(load(QByteArray(100, 'x')));
    EXPECT_EQ(tag.PictureFormat, Format::None);
    EXPECT_TRUE(tag.Lyrics.isEmpty());
}

} // namespace
