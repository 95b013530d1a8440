/*
 * Checks how encoded pictures become pixels in memory and how unreadable ones are refused. The
 * tests draw small pictures, encode them in memory and decode them again, whole, at a given size
 * or at a size picked by a callback. Sizes are compared exactly, colours at a few points with a
 * tolerance, since JPEG is lossy and scaling blends neighbours. Broken input is made by cutting or
 * patching good bytes, or by building a PNG by hand.
 */
#include "Framework/Graphics/ImageCodec.h"
#include "Framework/Graphics/TestImages.h"
#include "Framework/Utils/Exceptions.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <QtEndian>

using namespace Quillbeck::Framework::Graphics;
using Quillbeck::Framework::Utils::ArgumentException;
using Quillbeck::Framework::Utils::FormatException;

namespace {

QImage Sample()
{
    return TestImages::Page(QSize(64, 48), QRect(16, 8, 32, 24), QColor(240, 240, 240), QColor(20, 40, 200));
}

// A PNG whose header claims `size` over a few bytes of data.
QByteArray PngClaiming(QSize size)
{
    // A PNG chunk is the length of its data, the type, the data and a CRC over type and data, with
    // both numbers big-endian. The length leaves out the type, so it is taken from data and not
    // from body.
    auto chunk = [](const char* type, const QByteArray& data) {
        QByteArray body = QByteArray(type, 4) + data;
        QByteArray out(4, '\0');
        qToBigEndian(quint32(data.size()), out.data());
        QByteArray crc(4, '\0');
        qToBigEndian(quint32(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()))), crc.data());
        return out + body + crc;
    };
    // IHDR is 13 bytes: width, height, bit depth and colour type are set here, while compression,
    // filter and interlace stay 0, their plain values.
    QByteArray header(13, '\0');
    qToBigEndian(quint32(size.width()), header.data());
    qToBigEndian(quint32(size.height()), header.data() + 4);
    header[8] = 8; // bit depth
    header[9] = 2; // RGB
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", QByteArray::fromHex("789c030000000001"))
        + chunk("IEND", {});
}

struct FormatCase
{
    const char* name;
    QByteArray bytes;
};

} // namespace

TEST(ImageCodecTest, EveryStoredFormatDecodesToFourBytesPerPixel)
{
    // Half transparent, so that the decoded picture has to keep an alpha channel.
    QImage rgba(64, 48, QImage::Format_RGBA8888);
    rgba.fill(QColor(10, 20, 30, 128));
    const std::vector<FormatCase> cases = {
        {"grey jpeg", TestImages::Encode(TestImages::Grey(Sample()), "jpeg")},
        {"grey png", TestImages::Encode(TestImages::Grey(Sample()), "png")},
        {"16-bit png", TestImages::Encode(Sample().convertToFormat(QImage::Format_RGBX64), "png")},
        {"palette gif", TestImages::Gif(Sample())},
        {"rgba png", TestImages::Encode(rgba, "png")},
        {"bmp", TestImages::Encode(Sample(), "bmp")},
        {"webp", TestImages::Encode(Sample(), "webp")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image = ImageCodec::Decode(c.bytes);
        EXPECT_TRUE(ImageCodec::HasPixelFormat(image)) << image.format();
        EXPECT_EQ(image.size(), QSize(64, 48));
        // Rows lie without gaps: 4 * 64 = 256 bytes for a row of 64 pixels.
        EXPECT_EQ(image.bytesPerLine(), 4 * 64);
    }
    EXPECT_EQ(ImageCodec::Decode(TestImages::Encode(rgba, "png")).format(), QImage::Format_ARGB32);
}

TEST(ImageCodecTest, OrientationIsAppliedOnceAtDecode)
{
    const QImage upright = TestImages::TwoBands(QSize(40, 80), Qt::red, Qt::blue);
    // In EXIF, 3 is a half turn and 6 and 8 are quarter turns, for which the stored width and
    // height are swapped.
    for (quint16 orientation : {quint16(3), quint16(6), quint16(8)}) {
        SCOPED_TRACE(orientation);
        const QByteArray jpeg = TestImages::JpegWithOrientation(upright, orientation);
        EXPECT_EQ(ImageCodec::ReadSize(jpeg), QSize(40, 80));
        const QImage full = ImageCodec::Decode(jpeg);
        // Turning twice would show here or in the colours: a second quarter turn gives 80 x 40, a
        // second half turn puts blue on top.
        ASSERT_EQ(full.size(), QSize(40, 80));
        EXPECT_TRUE(TestImages::Near(full.pixelColor(20, 10), Qt::red));
        EXPECT_TRUE(TestImages::Near(full.pixelColor(20, 70), Qt::blue));
        // The scaled size is the upright one, whichever way the pixels are stored.
        const QImage scaled = ImageCodec::DecodeScaled(jpeg, QSize(10, 20));
        ASSERT_EQ(scaled.size(), QSize(10, 20));
        EXPECT_TRUE(TestImages::Near(scaled.pixelColor(5, 2), Qt::red, 30));
        EXPECT_TRUE(TestImages::Near(scaled.pixelColor(5, 17), Qt::blue, 30));
    }
}

TEST(ImageCodecTest, DecodeScaledStretchesFormatsWithoutReducedDecoding)
{
    // The target has another shape than the 64 x 48 source (a quarter of the width, five eighths
    // of the height), so the size must be met exactly, without keeping the ratio.
    const QImage image = ImageCodec::DecodeScaled(TestImages::Encode(Sample(), "png"), QSize(16, 30));
    EXPECT_EQ(image.size(), QSize(16, 30));
    EXPECT_TRUE(ImageCodec::HasPixelFormat(image));
}

TEST(ImageCodecTest, BadInputFailsClearly)
{
    const QByteArray jpeg = TestImages::Encode(TestImages::Page(QSize(300, 300), QRect(10, 10, 200, 250)), "jpeg");
    const QByteArray png = TestImages::Encode(Sample(), "png");
    const QByteArray webp = TestImages::Encode(Sample(), "webp");
    QByteArray zeroWidthPng = png;
    // The width starts at byte 16, after the 8-byte signature, the 4-byte chunk length and the
    // 4-byte type.
    zeroWidthPng.replace(16, 4, QByteArray(4, '\0')); // IHDR width
    // The cuts fall both inside the headers and inside the pixel data, where the size can already
    // be read but rows are missing. The last case announces a picture that would take 30000 *
    // 30000 * 4 = 3.6 billion bytes, over almost no data.
    const std::vector<FormatCase> cases = {
        {"junk", QByteArray("this is not an image at all")},
        {"truncated jpeg", jpeg.left(jpeg.size() / 2)},
        {"jpeg cut after its header", jpeg.left(200)},
        {"truncated png", png.left(png.size() / 2)},
        {"zero-width png", zeroWidthPng},
        {"truncated webp", webp.left(webp.size() / 2)},
        {"webp header only", webp.left(20)},
        {"png claiming 30000 x 30000", PngClaiming({30000, 30000})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(ImageCodec::Decode(c.bytes), FormatException);
        // A tiny target must not let an incomplete file through, even though few pixels are asked
        // for.
        EXPECT_THROW(ImageCodec::DecodeScaled(c.bytes, QSize(4, 4)), FormatException);
    }
    EXPECT_THROW(ImageCodec::ReadSize(QByteArray("junk")), FormatException);
    // No bytes, or a null picture to encode, is a wrong argument and not a wrong format, hence the
    // other exception type.
    EXPECT_THROW(ImageCodec::Decode(QByteArray()), ArgumentException);
    EXPECT_THROW(ImageCodec::EncodeJpeg(QImage()), ArgumentException);
    // A complete JPEG followed by stray bytes still reads.
    EXPECT_EQ(ImageCodec::Decode(jpeg + QByteArray(64, '\0')).size(), QSize(300, 300));
}

TEST(ImageCodecTest, JpegKeepsTheResolution)
{
    QImage image = Sample();
    image.setDotsPerMeterX(5906);
    image.setDotsPerMeterY(5906);
    const QImage back = TestImages::Decode(ImageCodec::EncodeJpeg(image));
    // 5906 dots per metre are 150 dpi. JPEG stores whole dots per inch or centimetre, and one dpi
    // is about 39.4 dots per metre, so 40 allows for one step of rounding.
    EXPECT_NEAR(back.dotsPerMeterX(), 5906, 40);
    EXPECT_NEAR(back.dotsPerMeterY(), 5906, 40);
}

TEST(ImageCodecTest, IsWebP)
{
    // The explicit length is needed because of the zero bytes inside: without it the array would
    // end after the fifth byte.
    const QByteArray riff("RIFF\x10\0\0\0WEBPVP8 ", 16);
    struct Case
    {
        QByteArray bytes;
        bool expected;
    };
    const std::vector<Case> cases = {
        {riff, true},
        {riff.left(13), true},
        {riff.left(12), false}, // "WEBP" at 8 to 11, but not longer than 12 bytes
        {QByteArray(), false},
        {QByteArray("RIFF\x10\0\0\0WAVEfmt ", 16), false},
        {TestImages::Encode(Sample(), "webp"), true},
        {TestImages::Encode(Sample(), "png"), false},
    };
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(ImageCodec::IsWebP(cases[i].bytes), cases[i].expected) << i;
}

TEST(ImageCodecTest, DecodeFittedPicksTheSizeFromTheUprightHeader)
{
    const QImage upright = TestImages::TwoBands(QSize(40, 80), Qt::red, Qt::blue);
    const QByteArray rotated = TestImages::JpegWithOrientation(upright, 6);
    QSize seen;
    // Notes the size it is offered, which shows whether the callback sees the upright 40 x 80 or
    // the stored, turned size.
    const auto half = [&](QSize source) -> std::optional<QSize> {
        seen = source;
        return source / 2;
    };
    const std::optional<QImage> image = ImageCodec::DecodeFitted(rotated, half);
    EXPECT_EQ(seen, QSize(40, 80));
    ASSERT_TRUE(image);
    ASSERT_EQ(image->size(), QSize(20, 40));
    EXPECT_TRUE(ImageCodec::HasPixelFormat(*image));
    EXPECT_TRUE(TestImages::Near(image->pixelColor(10, 3), Qt::red, 30));
    EXPECT_TRUE(TestImages::Near(image->pixelColor(10, 36), Qt::blue, 30));
    const auto none = [](QSize) -> std::optional<QSize> { return std::nullopt; };
    // An empty answer from the callback means no picture is wanted, and is passed on as an empty
    // result and not as a failure.
    EXPECT_FALSE(ImageCodec::DecodeFitted(TestImages::Encode(Sample(), "png"), none));
    // The callback would decline anyway, so the exception shows that a bad header is reported and
    // not taken for a declined size.
    EXPECT_THROW(ImageCodec::DecodeFitted(QByteArray("junk"), none), FormatException);
}

// A JPEG decoded at an eighth and scaled the rest of the way looks like the picture
// averaged down from its full size, also where the eighth is not a whole number of pixels.
TEST(ImageCodecTest, ReducedDecodeMatchesTheFullPictureScaledDown)
{
    // Red rises from left to right and green from top to bottom, so a shift of the picture changes
    // them; the blue squares of 40 pixels add hard edges.
    QImage page(320, 480, QImage::Format_RGB32);
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            page.setPixel(x, y, qRgb(x * 255 / 319, y * 255 / 479, (x / 40 + y / 40) % 2 ? 200 : 40));
    // 320 x 480 gives exactly 40 x 60 at an eighth, while 324 x 484 gives 40.5 x 60.5 and has to
    // be rounded to whole pixels.
    for (const QSize stored : {QSize(320, 480), QSize(324, 484)}) {
        SCOPED_TRACE(stored.width());
        const QByteArray jpeg = TestImages::Encode(page.scaled(stored), "jpeg");
        // Smaller than 40 x 60 on both sides, so a decode at an eighth still holds enough pixels
        // and leaves a little scaling to do.
        const QSize target(32, 46);
        const QImage reduced = ImageCodec::DecodeScaled(jpeg, target);
        ASSERT_EQ(reduced.size(), target);
        EXPECT_TRUE(ImageCodec::HasPixelFormat(reduced));
        const QImage reference =
            ImageCodec::Decode(jpeg).scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        double difference = 0;
        for (int y = 0; y < target.height(); ++y)
            for (int x = 0; x < target.width(); ++x) {
                const QRgb a = reduced.pixel(x, y);
                const QRgb b = reference.pixel(x, y);
                difference += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b))
                              + std::abs(qBlue(a) - qBlue(b));
            }
        // The sum runs over three channels of 32 * 46 pixels, 4416 values, so this is the mean
        // difference per channel value: below 12 of 255.
        EXPECT_LT(difference / (3.0 * target.width() * target.height()), 12.0);
    }
}
