/*
 * Checks the operations on page pictures: resizing, cutting a wide tile or a background part,
 * tinting for the night, turning WebP into JPEG and making thumbnails. Sizes and rectangles are
 * first checked as plain arithmetic; then encoded pictures go through the operation, and the
 * result is decoded and sampled at a few points. The thumbnail tests are stricter and compare
 * bytes, as the road over shared scratch memory has to match the one-step road exactly. That
 * scratch is handed from page to page, so the order of the pages matters there.
 */
#include "Framework/Graphics/ImageCodec.h"
#include "Framework/Graphics/ImageOperations.h"
#include "Framework/Graphics/TestImages.h"
#include "Framework/Utils/Exceptions.h"

#include <QColorSpace>
#include <QImageReader>

#include <gtest/gtest.h>

#include <functional>

using namespace Quillbeck::Framework::Graphics;
using Quillbeck::Framework::Utils::ArgumentException;
using Quillbeck::Framework::Utils::ArgumentOutOfRangeException;
using Quillbeck::Framework::Utils::FormatException;

namespace {

// A side left open, to be worked out from the other one. It is not the same as 0, which is a given
// size and is refused.
constexpr std::nullopt_t none = std::nullopt;

bool IsJpeg(const QByteArray& bytes)
{
    // FF D8 is the marker that starts a JPEG stream. What follows it is not looked at; the tests
    // decode the bytes for that.
    return bytes.startsWith("\xFF\xD8");
}

} // namespace

TEST(ImageOperationsTest, ScaledSize)
{
    struct Case
    {
        QSize source;
        std::optional<quint32> width, height;
        // Empty when a requested side is larger than the source, even if the other one would fit:
        // the picture is not scaled up here.
        std::optional<QSize> expected;
    };
    // With one side given, the other follows the ratio: 160 wide gives 160 * 1500 / 1000 = 240,
    // and 230 high gives 230 * 1000 / 1500 = 153.3, cut to 153. For 3000 x 2 at 100 wide the
    // height is 100 * 2 / 3000 = 0.07, cut to 0 and then raised to 1.
    const Case cases[] = {
        {{1000, 1500}, 160, none, QSize(160, 240)},
        {{1000, 1500}, none, 230, QSize(153, 230)}, // truncated, not rounded
        {{1000, 1500}, 160, 230, QSize(160, 230)},  // both: the aspect ratio is not kept
        {{1000, 1500}, 1000, 1500, QSize(1000, 1500)},
        {{100, 100}, 160, none, none},
        {{100, 100}, none, 101, none},
        {{1000, 1500}, 160, 1501, none},
        {{1000, 1500}, 1001, 230, none},
        {{3000, 2}, 100, none, QSize(100, 1)},      // a side that truncates to 0 keeps one pixel
        {{3, 1}, 3, none, QSize(3, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.source.width() << "x" << c.source.height() << " to "
                                        << c.width.value_or(0) << "x" << c.height.value_or(0));
        EXPECT_EQ(ImageOperations::ScaledSize(c.source, c.width, c.height), c.expected);
    }
    // Caught by hand because the message is checked as well; FAIL is reached when nothing is
    // thrown.
    try {
        ImageOperations::ScaledSize({10, 10}, none, none);
        FAIL();
    } catch (const ArgumentException& e) {
        EXPECT_STREQ(e.what(), "Either targetWidth or targetHeight must be provided (or both).");
    }
    EXPECT_THROW(ImageOperations::ScaledSize({10, 10}, 0u, 0u), ArgumentOutOfRangeException);
}

TEST(ImageOperationsTest, ResizeGivesUprightJpegsOfTheScaledSize)
{
    const QImage upright = TestImages::TwoBands(QSize(400, 600), Qt::red, Qt::blue);
    const std::vector<std::pair<const char*, QByteArray>> inputs = {
        {"jpeg", TestImages::Encode(upright, "jpeg")},
        {"jpeg turned by exif", TestImages::JpegWithOrientation(upright, 6)},
        {"png", TestImages::Encode(upright, "png")},
        {"grey jpeg", TestImages::Encode(TestImages::Grey(upright), "jpeg")},
        {"palette gif", TestImages::Gif(upright)},
        {"bmp", TestImages::Encode(upright, "bmp")},
        {"webp", TestImages::Encode(upright, "webp")},
    };
    for (const auto& [name, bytes] : inputs) {
        SCOPED_TRACE(name);
        const auto resized = ImageOperations::Resize(bytes, 100u, none);
        ASSERT_TRUE(resized);
        EXPECT_TRUE(IsJpeg(*resized));
        const QImage image = TestImages::Decode(*resized);
        ASSERT_EQ(image.size(), QSize(100, 150));
        // The reference is the decoded input and not plain red and blue, because the grey input
        // has lost its colours.
        const QImage expected = ImageCodec::Decode(bytes);
        // The picture shrinks from 400 to 100 wide, by 4, so column 50, row 20 shows what was at
        // column 200, row 80. Row 130 goes with row 520 in the same way.
        EXPECT_TRUE(TestImages::Near(image.pixelColor(50, 20), expected.pixelColor(200, 80), 30));
        EXPECT_TRUE(TestImages::Near(image.pixelColor(50, 130), expected.pixelColor(200, 520), 30));
        // Keeps a picture of one flat colour from passing: the two bands must still differ, in
        // grey too.
        EXPECT_NE(image.pixelColor(50, 20), image.pixelColor(50, 130));
    }
    // Exactly as large as the target is still re-encoded; larger than the image is nothing.
    const QByteArray png = TestImages::Encode(upright, "png");
    const auto same = ImageOperations::Resize(png, 400u, 600u);
    ASSERT_TRUE(same);
    EXPECT_TRUE(IsJpeg(*same));
    EXPECT_EQ(ImageOperations::Resize(png, 401u, none), std::nullopt);
    // The upright picture is 400 wide but its stored rows are 600 long, so 500 would seem to fit
    // if the size were taken before turning.
    EXPECT_EQ(ImageOperations::Resize(TestImages::JpegWithOrientation(upright, 6), 500u, none), std::nullopt);
    EXPECT_THROW(ImageOperations::Resize(png, none, none), ArgumentException);
    EXPECT_THROW(ImageOperations::Resize(png.left(100), 10u, none), FormatException);
}

TEST(ImageOperationsTest, WideTileIsCentredAThirdDown)
{
    // Left is (330 - 310) / 2 = 10 and top is 470 / 3 = 156.7, cut to 156. With a width of 331 the
    // odd pixel is left over on the right.
    EXPECT_EQ(ImageOperations::WideTileBounds({330, 470}, {310, 150}), QRect(10, 156, 310, 150));
    EXPECT_EQ(ImageOperations::WideTileBounds({331, 470}, {310, 150}), QRect(10, 156, 310, 150));
    // A large thumbnail made at a smaller display scale: the tile does not fit.
    EXPECT_THROW(ImageOperations::WideTileBounds({300, 470}, {310, 150}), ArgumentOutOfRangeException);
    // Wide enough, but too low: a third down is row 66, and 66 + 150 = 216 passes the height of
    // 200.
    EXPECT_THROW(ImageOperations::WideTileBounds({330, 200}, {310, 150}), ArgumentOutOfRangeException);
    EXPECT_THROW(ImageOperations::WideTileBounds({330, 470}, {0, 0}), ArgumentOutOfRangeException);

    // Red above the cut, green in the tile.
    const QImage large = TestImages::Page(QSize(330, 470), QRect(0, 156, 330, 314), Qt::red, Qt::green);
    // Green begins at row 156, the very row where the tile must start. A cut that began three or
    // more rows higher would show red at row 2 of the tile.
    const QImage tile = TestImages::Decode(ImageOperations::ExtractWideTile(TestImages::Encode(large, "png"), {310, 150}));
    ASSERT_EQ(tile.size(), QSize(310, 150));
    EXPECT_TRUE(TestImages::Near(tile.pixelColor(155, 2), Qt::green));
    EXPECT_THROW(ImageOperations::ExtractWideTile(TestImages::Encode(large, "png"), {400, 150}),
                 ArgumentOutOfRangeException);
}

TEST(ImageOperationsTest, BackgroundIsTheLowerTwoThirdsAtThePageRatio)
{
    // For 1000 x 1500 the top third, 500 rows, is skipped and 1000 rows remain. The width in the
    // page's ratio is 1000 * 1000 / 1500 = 666.7, cut to 666, and the part is centred at (1000 -
    // 666) / 2 = 167.
    EXPECT_EQ(ImageOperations::BackgroundBounds({1000, 1500}), QRect(167, 500, 666, 1000));
    // The third is cut to 333, so 667 rows remain; the width is 667 * 1.5 = 1000.5, cut to 1000.
    EXPECT_EQ(ImageOperations::BackgroundBounds({1500, 1000}), QRect(250, 333, 1000, 667));
    EXPECT_EQ(ImageOperations::BackgroundBounds({1, 1}), QRect(0, 0, 1, 1));
    EXPECT_EQ(ImageOperations::BackgroundBounds({1, 3}), QRect(0, 1, 1, 2)); // never 0 wide

    const QImage page = TestImages::TwoBands(QSize(300, 450), Qt::red, Qt::blue);
    const QImage part = TestImages::Decode(
        ImageOperations::GetBackgroundImagePart(TestImages::JpegWithOrientation(page, 6)));
    // From 300 x 450 the part starts at row 150 and is 200 x 300. Its row 20 is row 170 of the
    // page, still red, and its row 280 is row 430, in the blue.
    ASSERT_EQ(part.size(), QSize(200, 300));
    EXPECT_TRUE(TestImages::Near(part.pixelColor(100, 20), Qt::red, 30));
    EXPECT_TRUE(TestImages::Near(part.pixelColor(100, 280), Qt::blue, 30));
}

TEST(ImageOperationsTest, NightModeDimsOnlyNearWhitePixels)
{
    struct Case
    {
        QRgb before, after;
    };
    // A pixel changes when red, green and blue are all above 200. Then 20 is taken from green and
    // 40 from blue, and red stays: (255, 210, 230) becomes (255, 190, 190).
    const Case cases[] = {
        {qRgb(201, 201, 201), qRgb(201, 181, 161)},
        {qRgb(200, 255, 255), qRgb(200, 255, 255)}, // not strictly above
        {qRgb(255, 210, 230), qRgb(255, 190, 190)},
        {qRgb(255, 201, 220), qRgb(255, 181, 180)},
        {qRgb(10, 10, 10), qRgb(10, 10, 10)},
    };
    // One pixel for each case in a single row, so that one call has to tell neighbours apart.
    QImage image(int(std::size(cases)), 1, QImage::Format_RGB32);
    for (int i = 0; i < image.width(); ++i)
        image.setPixel(i, 0, cases[i].before);
    // The 99 here and the 0 in the calls below leave the expected colours alike.
    ImageOperations::ApplyNightMode(image, 200, 99, 20, 40);
    for (int i = 0; i < image.width(); ++i)
        EXPECT_EQ(QColor(image.pixel(i, 0)), QColor(cases[i].after)) << i;

    // The threshold compares as a double: 200.5 lets 201 through, 255 lets nothing through.
    struct Threshold
    {
        double whites;
        QRgb before, after;
    };
    // With -1 even a channel of 0 lies above the threshold, so (0, 30, 50) is dimmed to (0, 10,
    // 10).
    const Threshold thresholds[] = {
        {200.5, qRgb(201, 201, 201), qRgb(201, 181, 161)},
        {200.5, qRgb(201, 200, 255), qRgb(201, 200, 255)},
        {-1, qRgb(0, 30, 50), qRgb(0, 10, 10)},
        {255, qRgb(255, 255, 255), qRgb(255, 255, 255)},
        {254.9, qRgb(255, 255, 255), qRgb(255, 235, 215)},
    };
    for (const auto& t : thresholds) {
        // The threshold holds for a whole picture, so each case gets a picture of its own.
        QImage one(1, 1, QImage::Format_RGB32);
        one.setPixel(0, 0, t.before);
        ImageOperations::ApplyNightMode(one, t.whites, 0, 20, 40);
        EXPECT_EQ(QColor(one.pixel(0, 0)), QColor(t.after)) << t.whites;
    }

    // Green and blue stop at 0; alpha stays.
    QImage alpha(1, 1, QImage::Format_ARGB32);
    // 250 - 300 would be below 0; without the stop, the channel would wrap around or spill into
    // its neighbours in the packed pixel.
    alpha.setPixel(0, 0, qRgba(250, 250, 250, 77));
    ImageOperations::ApplyNightMode(alpha, 100, 0, 300, 300);
    EXPECT_EQ(alpha.pixel(0, 0), qRgba(250, 0, 0, 77));

    // Grey input gains colour; a turned photo stays upright.
    QImage grey = TestImages::Grey(TestImages::TwoBands(QSize(4, 4), Qt::white, Qt::black));
    // An 8-bit grey picture can't hold three different channels, so the picture passed in must
    // come back in a colour format: 255 - 49 = 206 and 255 - 103 = 152.
    ImageOperations::ApplyNightMode(grey, 100, 0, 49, 103);
    EXPECT_EQ(grey.pixel(0, 0), qRgb(255, 206, 152));
    const QByteArray turned = TestImages::JpegWithOrientation(TestImages::TwoBands(QSize(60, 90), Qt::white, Qt::black), 6);
    const QImage night = TestImages::Decode(ImageOperations::GetNightMode(turned, 100, 0, 49, 103));
    ASSERT_EQ(night.size(), QSize(60, 90));
    EXPECT_TRUE(TestImages::Near(night.pixelColor(30, 10), QColor(255, 206, 152)));
    EXPECT_TRUE(TestImages::Near(night.pixelColor(30, 80), Qt::black));
}

TEST(ImageOperationsTest, WebpBecomesJpegAndOtherContentStays)
{
    const QImage page = TestImages::TwoBands(QSize(80, 120), Qt::yellow, Qt::darkGreen);
    // The highest quality, so that the colours checked after the second encoding have lost little
    // in the first.
    const QByteArray webp = TestImages::Encode(page, "webp", 100);
    const QByteArray jpeg = ImageOperations::ConvertWebpToJpg(webp);
    ASSERT_TRUE(IsJpeg(jpeg));
    const QImage image = TestImages::Decode(jpeg);
    EXPECT_EQ(image.size(), QSize(80, 120));
    EXPECT_TRUE(TestImages::Near(image.pixelColor(40, 10), Qt::yellow));
    EXPECT_NEAR(image.dotsPerMeterX(), 5906, 40); // 150 dpi

    const QByteArray png = TestImages::Encode(page, "png");
    // Compares the pointers and not the content: a QByteArray shares its data when copied, so
    // equal pointers show that nothing was encoded again.
    EXPECT_EQ(ImageOperations::ConvertWebpToJpg(png).constData(), png.constData()); // the same bytes
    EXPECT_EQ(ImageOperations::ConvertWebpToJpg(QByteArray()), QByteArray());

    QByteArray broken = webp;
    // The first 30 bytes stay, with the RIFF and WEBP marks in them. The content is still
    // recognised as WebP, and the failure comes from decoding it, not from passing it through as
    // some other format.
    broken.replace(30, broken.size() - 30, QByteArray(broken.size() - 30, '\x55'));
    try {
        ImageOperations::ConvertWebpToJpg(broken);
        FAIL();
    } catch (const FormatException& e) {
        EXPECT_TRUE(QByteArray(e.what()).startsWith("The WebP page can't be decoded")) << e.what();
    }
}

namespace {

// A page with detail in every block, so that any change in decoding or scaling shows.
QImage DetailedPage(QSize size, int seed)
{
    QImage page(size, QImage::Format_RGB32);
    // The same seed gives the same page on each run. The shifts below would stay at 0 once the
    // state is 0; the constant keeps the small seeds used here away from that.
    quint32 state = 2463534242u ^ quint32(seed * 7919);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(page.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            const int noise = int(state % 48);
            // Noise of 0 to 47 lies over two slopes. Red and green can pass 255 and wrap around to
            // dark, which adds sharp edges; blue needs no mask, as it reaches 210 + 47 / 4 = 221
            // at most.
            line[x] = qRgb((x * 255 / size.width() + noise) & 255, (y * 255 / size.height() + noise) & 255,
                           ((x / 17 + y / 23) % 2 ? 210 : 40) + noise / 4);
        }
    }
    return page;
}

QByteArray EncodeWith(const QImage& image, const std::function<void(QImageWriter&)>& configure = {})
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(88);
    // Runs after the quality is set and before the write, so a case can add progressive or
    // optimised writing. An empty function counts as false and is skipped.
    if (configure)
        configure(writer);
    writer.write(image);
    return out;
}

} // namespace

// Thumbnails made on a loop's scratch memory, stage by stage, are the very bytes the
// one-step road gives (the road every thumbnail took so far: Resize to both sides), for
// pages of every kind, one after the other on the same scratch (nothing of one page's
// metadata may stay for the next).
TEST(ImageOperationsTest, ThumbnailsOnScratchMemoryAreTheBytesOfTheOneStepRoad)
{
    // A colour profile, a text and a resolution are metadata a JPEG carries beside its pixels, so
    // they can reach the thumbnail or leak into the next one.
    QImage withProfile = DetailedPage({800, 1200}, 3);
    withProfile.setColorSpace(QColorSpace::SRgb);
    QImage withText = DetailedPage({800, 1200}, 4);
    withText.setText(QStringLiteral("Description"), QStringLiteral("scanned by a reader"));
    QImage dense = DetailedPage({800, 1200}, 5);
    dense.setDotsPerMeterX(11811); // 300 dpi
    dense.setDotsPerMeterY(11811);
    struct Case
    {
        const char* name;
        QByteArray page;
        QSize size;
    };
    // The sizes cover different reductions. 1600 x 2400 at an eighth is 200 x 300, enough for 160
    // x 230 but not for 330 x 470, which needs a quarter, 400 x 600. 1280 x 1840 at an eighth is
    // exactly 160 x 230, with nothing left to scale. 700 x 1000 at an eighth is 87 x 125, too
    // small, so a quarter is the least that will do.
    const Case cases[] = {
        {"scan to small", EncodeWith(DetailedPage({1600, 2400}, 1)), {160, 230}},
        {"scan to large", EncodeWith(DetailedPage({1600, 2400}, 1)), {330, 470}},
        {"odd sides", EncodeWith(DetailedPage({1601, 2399}, 2)), {160, 230}},
        {"exactly an eighth", EncodeWith(DetailedPage({1280, 1840}, 2)), {160, 230}},
        {"a quarter and some", EncodeWith(DetailedPage({700, 1000}, 6)), {160, 230}},
        {"profile", EncodeWith(withProfile), {160, 230}},
        {"text", EncodeWith(withText), {160, 230}},
        {"after text, none", EncodeWith(DetailedPage({800, 1200}, 7)), {160, 230}},
        {"resolution", EncodeWith(dense), {160, 230}},
        {"after resolution, none", EncodeWith(DetailedPage({800, 1200}, 8)), {160, 230}},
        {"grey", EncodeWith(DetailedPage({900, 1300}, 9).convertToFormat(QImage::Format_Grayscale8)), {160, 230}},
        {"progressive", EncodeWith(DetailedPage({900, 1300}, 10), [](QImageWriter& w) { w.setProgressiveScanWrite(true); }),
         {160, 230}},
        {"optimised", EncodeWith(DetailedPage({900, 1300}, 11), [](QImageWriter& w) { w.setOptimizedWrite(true); }),
         {160, 230}},
        {"turned", TestImages::JpegWithOrientation(DetailedPage({600, 900}, 12), 6), {160, 230}},
        {"png", TestImages::Encode(DetailedPage({500, 700}, 13), "png"), {160, 230}},
        {"as large as the thumbnail", EncodeWith(DetailedPage({160, 230}, 14)), {160, 230}},
        // Smaller than the thumbnail: no road made one before; the one-step road is the reference.
        {"smaller than the thumbnail", EncodeWith(DetailedPage({100, 150}, 15)), {160, 230}},
    };
    // Declared outside the loop on purpose: a fresh scratch for each case could not show what one
    // page leaves behind for the next.
    ImageCodec::PixelScratch scratch;
    ImageCodec::StageTimes times;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray oneStep = ImageOperations::Thumbnail(c.page, c.size);
        const std::optional<QByteArray> before =
            ImageOperations::Resize(c.page, quint32(c.size.width()), quint32(c.size.height()));
        // Resize gives nothing for a page smaller than the target. The other branch ties that to
        // the one case where it is expected, so an empty result elsewhere fails the test.
        if (before)
            EXPECT_EQ(oneStep, *before);
        else
            EXPECT_STREQ(c.name, "smaller than the thumbnail");
        const QByteArray onScratch = ImageOperations::Thumbnail(c.page, c.size, scratch, times);
        EXPECT_EQ(onScratch, oneStep);
        // If the bytes differ, this tells whether the pixels differ too or just the data around
        // them.
        EXPECT_EQ(TestImages::Decode(onScratch), TestImages::Decode(oneStep));
    }
    EXPECT_GT(times.decode.count(), 0);
    EXPECT_GT(times.scale.count(), 0);
    EXPECT_GT(times.encode.count(), 0);
}

// Pages of one size are decoded into the same memory, page after page.
TEST(ImageOperationsTest, ThumbnailsOfSameSizedPagesReuseTheScratchMemory)
{
    ImageCodec::PixelScratch scratch;
    ImageCodec::StageTimes times;
    ImageOperations::Thumbnail(EncodeWith(DetailedPage({1600, 2400}, 1)), {160, 230}, scratch, times);
    // An empty scratch would make the comparisons of address and size below pass without any
    // memory in use.
    ASSERT_FALSE(scratch.empty());
    const quint32* memory = scratch.data();
    const size_t words = scratch.size();
    QByteArray last;
    // Other seeds at the same size: the content changes, the need for memory does not. The last
    // page is kept to be decoded again below.
    for (int seed = 2; seed < 5; ++seed) {
        last = EncodeWith(DetailedPage({1600, 2400}, seed));
        ImageOperations::Thumbnail(last, {160, 230}, scratch, times);
    }
    // An unchanged address and size show that the pages after the first neither grew nor moved the
    // memory.
    EXPECT_EQ(scratch.data(), memory);
    EXPECT_EQ(scratch.size(), words);
    // The last page at an eighth is what the memory holds: the decoder wrote there.
    ASSERT_GE(words, size_t(200 * 300));
    // This picture is a view: QImage neither copies nor frees memory handed in like this, so
    // scratch must stay alive and unchanged while held is used. One word is one pixel, which makes
    // 200 * 4 = 800 bytes a row.
    const QImage held(reinterpret_cast<const uchar*>(scratch.data()), 200, 300, 200 * 4, QImage::Format_RGB32);
    QBuffer buffer(&last);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    // Must be set before the read; Qt's reader then delivers the page at 1600 / 8 = 200 by 2400 /
    // 8 = 300, the size the scratch holds.
    reader.setScaledSize({200, 300});
    // Converted because pictures of different formats may compare as different even when they look
    // alike; after that the match has to be exact.
    EXPECT_EQ(held, reader.read().convertToFormat(QImage::Format_RGB32));
}

// A first page smaller than the thumbnail still gives one, stretched up to the thumbnail's
// size, on either road.
TEST(ImageOperationsTest, APageSmallerThanTheThumbnailIsScaledUp)
{
    ImageCodec::PixelScratch scratch;
    ImageCodec::StageTimes times;
    const QImage upright = TestImages::TwoBands(QSize(40, 60), Qt::red, Qt::blue);
    // A JPEG, a PNG and a turned JPEG, since scaled decoding treats them differently.
    for (const QByteArray& page : {TestImages::Encode(upright, "jpeg"), TestImages::Encode(upright, "png"),
                                   TestImages::JpegWithOrientation(upright, 6)}) {
        for (const QByteArray& thumbnail :
             {ImageOperations::Thumbnail(page, {160, 230}), ImageOperations::Thumbnail(page, {160, 230}, scratch, times)}) {
            ASSERT_TRUE(IsJpeg(thumbnail));
            const QImage image = TestImages::Decode(thumbnail);
            ASSERT_EQ(image.size(), QSize(160, 230));
            // 60 rows become 230, so row 20 shows source row 5 and row 210 shows source row 54,
            // both well away from the edge between the bands. The wider tolerance leaves room for
            // the stretching and the second lossy encoding.
            EXPECT_TRUE(TestImages::Near(image.pixelColor(80, 20), Qt::red, 40));
            EXPECT_TRUE(TestImages::Near(image.pixelColor(80, 210), Qt::blue, 40));
        }
    }
    EXPECT_THROW(ImageOperations::Thumbnail(TestImages::Encode(upright, "jpeg"), QSize(0, 0)),
                 ArgumentOutOfRangeException);
    // Reading pages keep their size: only thumbnails grow.
    EXPECT_EQ(ImageOperations::Resize(TestImages::Encode(upright, "jpeg"), 160u, 230u), std::nullopt);
}
