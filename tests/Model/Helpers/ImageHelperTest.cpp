/*
 * Covers thumbnail sizes, resizing, cropping, night mode, WebP conversion, colour parsing and the
 * names of scaled images. Pictures are generated in memory, encoded, passed through the helper and
 * decoded again, so that mostly their sizes are compared. Thumbnail results depend on the
 * process-wide display scale and device family, which is why tests set these before calling and
 * the fixture resets them.
 */
#include "Framework/Graphics/TestImages.h"
#include "Framework/Utils/Exceptions.h"
#include "Model/Helpers/DeviceManager.h"
#include "Model/Helpers/ImageHelper.h"
#include "common/TestSupport.h"

#include <gtest/gtest.h>

using Quillbeck::Framework::Utils::ArgumentException;
using Quillbeck::Framework::Utils::ArgumentOutOfRangeException;
using Quillbeck::Framework::Utils::FormatException;
using Quillbeck::Vellix::Model::Helpers::DeviceManager;
using Quillbeck::Vellix::Model::Helpers::ImageHelper;
using Size = ImageHelper::ThumbnailSize;

namespace {

// The display scale and the device family are process-wide: every test starts from the
// values a desktop has before start-up and puts them back.
class ImageHelperTest : public testing::Test
{
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset()
    {
        // Zero stands for a display scale that isn't set yet; thumbnail dimensions are 0 × 0 until
        // it is.
        ImageHelper::SetPixelsRatio(0.0);
        ImageHelper::SetResolutionScale(0);
        DeviceManager::SetIsPhone(false);
    }
};

// The default page has a 2:3 shape, from which the resize expectations below are worked out.
QByteArray PageJpeg(QSize size = {1000, 1500})
{
    return TestImages::Encode(TestImages::TwoBands(size, Qt::white, Qt::darkBlue), "jpeg");
}

} // namespace

TEST_F(ImageHelperTest, DesktopByDefault)
{
    EXPECT_FALSE(DeviceManager::IsPhone());
    EXPECT_EQ(ImageHelper::PixelsRatio(), 0.0);
    EXPECT_EQ(ImageHelper::ResolutionScale(), 0);
}

TEST_F(ImageHelperTest, ThumbnailDimensions)
{
    struct Case
    {
        bool phone;
        double ratio;
        // Held as an int so that a value outside the enumeration, such as 7, can be cast and
        // tried.
        int size;
        quint32 width, height;
    };
    // Each side is the base size times the ratio, cut to a whole number: a large desktop thumbnail
    // at 2.25 is 330 × 2.25 = 742.5, so 742, and 470 × 2.25 = 1057.5, so 1057. A phone has its own
    // small and large bases but shares the wide one. A negative ratio gives 0 rather than wrapping
    // round in the unsigned result.
    const Case cases[] = {
        {false, 0.0, 0, 0, 0}, // before start-up has set the display scale
        {false, 1.0, 0, 160, 230},
        {false, 1.0, 1, 310, 150},
        {false, 1.0, 2, 330, 470},
        {false, 1.0, 7, 160, 230}, // any other value is small
        {true, 1.0, 0, 57, 82},
        {true, 1.0, 1, 310, 150},
        {true, 1.0, 2, 362, 521},
        {false, 1.4, 0, 224, 322},
        {true, 1.4, 0, 79, 114}, // 79.8 and 114.8, truncated
        {false, 2.25, 2, 742, 1057},
        {false, -1.0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "phone " << c.phone << " ratio " << c.ratio << " size " << c.size);
        DeviceManager::SetIsPhone(c.phone);
        ImageHelper::SetPixelsRatio(c.ratio);
        // Starting from 99 proves that both outputs are written, even when the answer is 0.
        quint32 width = 99;
        quint32 height = 99;
        ImageHelper::GetThumbnailDimensions(Size(c.size), width, height);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        // The overload that returns a QSize has to agree with the one that fills two references.
        EXPECT_EQ(ImageHelper::GetThumbnailDimensions(Size(c.size)), QSize(int(c.width), int(c.height)));
    }
}

TEST_F(ImageHelperTest, GenerateThumbnailStretchesToTheSize)
{
    // Before the display scale is known there is no size to make.
    EXPECT_THROW(VellixTest::Await(ImageHelper::GenerateThumbnail(PageJpeg(), Size::Small)), ArgumentOutOfRangeException);

    ImageHelper::SetPixelsRatio(1.0);
    const auto small = VellixTest::Await(ImageHelper::GenerateThumbnail(PageJpeg(), Size::Small));
    ASSERT_TRUE(small);
    // The shape isn't kept: a 2:3 page at a width of 160 would be 240 high, yet the result is 230.
    EXPECT_EQ(TestImages::Decode(*small).size(), QSize(160, 230));
    const auto large = VellixTest::Await(ImageHelper::GenerateThumbnail(PageJpeg(), Size::Large));
    ASSERT_TRUE(large);
    EXPECT_EQ(TestImages::Decode(*large).size(), QSize(330, 470));
    // Smaller than the size: stretched up to it, so that the book still gets a cover.
    const auto grown = VellixTest::Await(ImageHelper::GenerateThumbnail(PageJpeg({150, 100}), Size::Small));
    ASSERT_TRUE(grown);
    EXPECT_EQ(TestImages::Decode(*grown).size(), QSize(160, 230));
    // Bytes that can't be decoded throw instead of giving an empty optional.
    EXPECT_THROW(VellixTest::Await(ImageHelper::GenerateThumbnail(QByteArray("junk"), Size::Small)), FormatException);
}

TEST_F(ImageHelperTest, ResizeImageOnThePool)
{
    const auto width = VellixTest::Await(ImageHelper::ResizeImage(PageJpeg(), 160u, std::nullopt));
    ASSERT_TRUE(width);
    // The missing side follows from the given one: 1500 × 160 / 1000 = 240.
    EXPECT_EQ(TestImages::Decode(*width).size(), QSize(160, 240));
    const auto height = VellixTest::Await(ImageHelper::ResizeImage(PageJpeg(), std::nullopt, 230u));
    ASSERT_TRUE(height);
    // 1000 × 230 / 1500 = 153.3, which becomes 153.
    EXPECT_EQ(TestImages::Decode(*height).size(), QSize(153, 230));
    // Reaching 160 would mean enlarging a 100-pixel image, so nothing is returned, whereas
    // GenerateThumbnail stretches.
    EXPECT_EQ(VellixTest::Await(ImageHelper::ResizeImage(PageJpeg({100, 100}), 160u, std::nullopt)), std::nullopt);
    try {
        VellixTest::Await(ImageHelper::ResizeImage(PageJpeg(), std::nullopt, std::nullopt));
        FAIL();
    } catch (const ArgumentException& e) {
        EXPECT_STREQ(e.what(), "Either targetWidth or targetHeight must be provided (or both).");
    }
}

TEST_F(ImageHelperTest, TilesBackgroundsNightModeAndCrops)
{
    ImageHelper::SetPixelsRatio(1.0);
    // Made at ratio 1.0, so it is 330 × 470 and the 310 × 150 wide tile fits inside.
    const QByteArray large = *VellixTest::Await(ImageHelper::GenerateThumbnail(PageJpeg(), Size::Large));
    EXPECT_EQ(TestImages::Decode(VellixTest::Await(ImageHelper::ExtractWideTile(large))).size(), QSize(310, 150));
    // A large thumbnail made at a smaller display scale is narrower than the wide tile.
    ImageHelper::SetPixelsRatio(1.5);
    // At 1.5 the tile needs 310 × 1.5 = 465 pixels across, but the thumbnail has only 330.
    EXPECT_THROW(VellixTest::Await(ImageHelper::ExtractWideTile(large)), ArgumentOutOfRangeException);

    // The 2:3 shape is kept at a height of 1000: 1000 × 1000 / 1500 = 666.7, cut to 666.
    EXPECT_EQ(TestImages::Decode(VellixTest::Await(ImageHelper::GetBackgroundImagePart(PageJpeg()))).size(),
              QSize(666, 1000));

    const QImage night = TestImages::Decode(VellixTest::Await(ImageHelper::GetNightMode(PageJpeg(), 100, 0, 49, 103)));
    ASSERT_EQ(night.size(), QSize(1000, 1500));
    // JPEG is lossy, so the colour is tested for closeness, not equality.
    EXPECT_TRUE(TestImages::Near(night.pixelColor(500, 100), QColor(255, 206, 152)));

    const QByteArray page = TestImages::Encode(TestImages::Page({400, 600}, QRect(30, 50, 330, 520)), "png");
    // The rectangle drawn is 330 × 520 and the crop comes back 6 wider and 7 higher, so a thin
    // margin remains.
    EXPECT_EQ(TestImages::Decode(VellixTest::Await(ImageHelper::GetCroppedBitmapAsync(page))).size(), QSize(336, 527));
    EXPECT_THROW(VellixTest::Await(ImageHelper::GetCroppedBitmapAsync(page.left(60))), FormatException);
}

TEST_F(ImageHelperTest, ConvertWebpToJpg)
{
    const QByteArray webp = TestImages::Encode(TestImages::TwoBands({64, 96}, Qt::red, Qt::blue), "webp");
    EXPECT_TRUE(ImageHelper::IsWebP(webp));
    const QByteArray jpeg = VellixTest::Await(ImageHelper::ConvertWebpToJpg(webp));
    // FF D8 is the marker that opens a JPEG stream.
    EXPECT_TRUE(jpeg.startsWith("\xFF\xD8"));
    EXPECT_EQ(TestImages::Decode(jpeg).size(), QSize(64, 96));
    const QByteArray png = TestImages::Encode(TestImages::TwoBands({64, 96}, Qt::red, Qt::blue), "png");
    // Data that isn't WebP comes back byte for byte, without being encoded again.
    EXPECT_EQ(VellixTest::Await(ImageHelper::ConvertWebpToJpg(png)), png);
    // Forty bytes still hold the WebP signature, so this is taken for WebP and fails in decoding
    // instead of being passed through.
    EXPECT_THROW(VellixTest::Await(ImageHelper::ConvertWebpToJpg(webp.left(40))), FormatException);
}

TEST_F(ImageHelperTest, GetBrushFromString)
{
    EXPECT_EQ(ImageHelper::GetBrushFromString("#FF8000"), QColor(255, 128, 0, 255));
    EXPECT_EQ(ImageHelper::GetBrushFromString("#0078d7"), QColor(0, 0x78, 0xD7, 255));
    EXPECT_EQ(ImageHelper::GetBrushFromString("#000000").alpha(), 255);
    // A wrong length or a misplaced hash is an ArgumentException. "FF8000#" has the right seven
    // characters, so counting them isn't enough.
    for (const char* shape : {"FF8000", "#FF800", "#FF80000", "", "#", "FF8000#"}) {
        SCOPED_TRACE(shape);
        try {
            ImageHelper::GetBrushFromString(shape);
            ADD_FAILURE();
        } catch (const ArgumentException& e) {
            EXPECT_STREQ(e.what(), "color is not in #XXXXXX format");
        }
    }
    // The shape is right but the digits aren't, which is a FormatException. Blanks and signs are
    // tried because lenient number parsers accept them.
    for (const char* digits : {"#GG8000", "#FF 800", "#+F8000", "#FF80-1"}) {
        SCOPED_TRACE(digits);
        EXPECT_THROW(ImageHelper::GetBrushFromString(digits), FormatException);
    }
}

TEST_F(ImageHelperTest, GetScaledImgName)
{
    // Only an exact 140 or 180 has a name of its own. There is no rounding to the nearest: 150 and
    // 200 both give scale-100.
    const std::pair<int, const char*> cases[] = {
        {0, "scale-100"}, {100, "scale-100"}, {120, "scale-100"}, {140, "scale-140"},
        {150, "scale-100"}, {180, "scale-180"}, {200, "scale-100"},
    };
    for (const auto& [scale, name] : cases) {
        ImageHelper::SetResolutionScale(scale);
        EXPECT_EQ(ImageHelper::GetScaledImgName(), QString(name)) << scale;
    }
}
