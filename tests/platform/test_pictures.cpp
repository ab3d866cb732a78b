// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures from outside are decoded only within PictureLimit, and no larger than they are shown.

#include "platform/jpegimage.h"
#include "platform/picturelimit.h"
#include "support/picturebuilder.h"

#include <QImageReader>
#include <functional>
#include <gtest/gtest.h>

namespace {

using Decoder = std::function<QImage(const QByteArray&, QSize)>;
const Decoder png = [](const QByteArray& bytes, QSize shown) { return DecodePng(bytes, shown); };
const Decoder jpeg = [](const QByteArray& bytes, QSize shown) { return DecodeJpeg(bytes, shown); };

constexpr QSize kBox(200, 200);
constexpr QSize kHuge(60000, 60000);
constexpr int kSide = PictureLimit::kMaxSide;

TEST(Pictures, OnlyPicturesWithinTheLimitAreDecoded)
{
    using picture::claiming;
    using picture::encoded;
    struct Case {
        const char* name;
        QByteArray bytes;
        const Decoder& decoder;
        QSize shown;
        QSize decoded;     // invalid: refused
        bool whole = true; // all of its pixels are in its bytes
    };
    const std::vector<Case> cases = {
        {"png declaring 60000 a side", claiming("PNG", kHuge), png, kBox, {}},
        {"jpeg declaring 60000 a side", claiming("JPG", kHuge), jpeg, kBox, {}},
        {"gif declaring 60000 a side, as png", claiming("GIF", kHuge), png, kBox, {}},
        {"bmp declaring 60000 a side, as png", claiming("BMP", kHuge), png, kBox, {}},
        {"bmp declaring 60000 a side, as jpeg", claiming("BMP", kHuge), jpeg, kBox, {}},
        {"png of 5600 a side", encoded({5600, 5600}, "PNG"), png, kBox, {}},
        {"jpeg of 5600 a side", encoded({5600, 5600}, "JPG"), jpeg, kBox, {}},
        {"png one pixel over the side", encoded({kSide + 1, 1}, "PNG"), png, {}, {}},
        {"png at the side", encoded({kSide, 1}, "PNG"), png, {}, {kSide, 1}},
        {"jpeg one pixel over the side", encoded({8, kSide + 1}, "JPG"), jpeg, {}, {}},
        {"jpeg at the side", encoded({8, kSide}, "JPG"), jpeg, {}, {8, kSide}},
        // Every coefficient of a 4000 x 4000 JPEG is 48 MiB at 4:2:0, and 96 MiB at 4:4:4.
        {"jpeg 4:2:0 declaring 4000 a side", claiming("JPG", {4000, 4000}), jpeg, kBox, {500, 500}, false},
        {"jpeg 4:4:4 declaring 4000 a side", picture::claimingFullChromaJpeg({4000, 4000}), jpeg, kBox, {}},
        // Qt's reader makes these whole before scaling them: 69 MB at 16 bits a sample, 9 MB of a palette.
        {"16-bit png", encoded({4096, 2100}, "PNG", Qt::red, QImage::Format_RGBA64), png, kBox, {}},
        {"palette png", encoded({3000, 3000}, "PNG", Qt::red, QImage::Format_Indexed8), png, kBox, kBox},
        // Qt's reader makes an interlaced picture whole too: 64 MiB and the box at 4096 a side.
        {"interlaced png of 4096 a side", picture::interlacedPng({kSide, kSide}), png, kBox, {}},
        {"interlaced png cover", picture::interlacedPng({500, 500}), png, kBox, kBox},
        {"png cover shown in the box", encoded({500, 500}, "PNG"), png, kBox, kBox},
        {"png cover whole", encoded({500, 500}, "PNG"), png, {}, {500, 500}},
        {"jpeg cover at the scale that covers the box", encoded({500, 500}, "JPG"), jpeg, kBox, {250, 250}},
        {"jpeg cover whole", encoded({500, 500}, "JPG"), jpeg, {}, {500, 500}},
        {"small png is not enlarged", encoded({40, 300}, "PNG"), png, kBox, {40, 200}},
        {"small jpeg is not enlarged", encoded({40, 30}, "JPG"), jpeg, kBox, {40, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image = c.decoder(c.bytes, c.shown);
        EXPECT_EQ(image.isNull() ? QSize() : image.size(), c.decoded);
        if (!image.isNull() && c.whole) {
            EXPECT_GT(qRed(image.pixel(image.width() / 2, image.height() / 2)), 200);
        }
    }
}

// Qt's allocation limit is the store a reader may allocate for the picture it makes: a PNG
// scaled while read fits under a limit its whole picture does not.
TEST(Pictures, ALargePngIsScaledAsItIsReadNeverMadeWhole)
{
    EXPECT_EQ(QImageReader::allocationLimit(), PictureLimit::kMaxDecodedMiB) << "the backstop is set";
    const QByteArray bytes = picture::encoded({3000, 3000}, "PNG");
    QImageReader::setAllocationLimit(8);
    const QImage shown = DecodePng(bytes, kBox);
    const QImage whole = DecodePng(bytes);
    QImageReader::setAllocationLimit(PictureLimit::kMaxDecodedMiB);
    EXPECT_EQ(shown.size(), kBox);
    EXPECT_TRUE(whole.isNull()) << "the whole picture is 36 MB";
    EXPECT_EQ(DecodePng(bytes).size(), QSize(3000, 3000));
}

} // namespace
