#include "Framework/Graphics/AutoCropper.h"
#include "Framework/Graphics/ImageCodec.h"
#include "Framework/Graphics/ImageOperations.h"
#include "Framework/Graphics/TestImages.h"
#include "Framework/Utils/Exceptions.h"

#include <gtest/gtest.h>

using namespace Quillbeck::Framework::Graphics;
using Quillbeck::Framework::Utils::ArgumentException;
using Quillbeck::Framework::Utils::ArgumentOutOfRangeException;
using Quillbeck::Framework::Utils::FormatException;

namespace {

const QSize PageSize(1600, 2400);

// Ink from column 100 to 1499 and row 200 to 2249: inside every scan's limit.
QImage ContentPage(QColor background = Qt::white, QColor ink = Qt::black)
{
    return TestImages::Page(PageSize, QRect(100, 200, 1400, 2050), background, ink);
}

struct Cuts
{
    bool content;
    int top, bottom, left, right;
};

void ExpectCuts(const QImage& page, Cuts expected)
{
    const auto scan = AutoCropper::ScanMargins(page);
    EXPECT_EQ(scan.isContentPage, expected.content);
    EXPECT_EQ(scan.top, expected.top);
    EXPECT_EQ(scan.bottom, expected.bottom);
    EXPECT_EQ(scan.left, expected.left);
    EXPECT_EQ(scan.right, expected.right);
}

} // namespace

TEST(AutoCropperTest, PlainPageIsCutToTheLimitsLessTheBorder)
{
    // The top scan checks every quarter row and stops past row 360 (15 %), the bottom past
    // 240 rows, the sides past 160 columns (10 %).
    const QImage plain = TestImages::Page(PageSize, QRect(), QColor(250, 240, 230));
    ExpectCuts(plain, {false, 361, 241, 161, 161});
    EXPECT_EQ(AutoCropper::FindCropRect(plain), QRect(157, 357, 1286, 1806));
}

TEST(AutoCropperTest, ContentPageIsCutToItsContentWithAThinMargin)
{
    ExpectCuts(ContentPage(), {true, 200, 150, 101, 101});
    EXPECT_EQ(AutoCropper::FindCropRect(ContentPage()), QRect(97, 196, 1406, 2058));
    // A black page with white content is cropped the same way.
    EXPECT_EQ(AutoCropper::FindCropRect(ContentPage(Qt::black, Qt::white)), QRect(97, 196, 1406, 2058));
    // Faint ink (distance 75, not above 100) makes a plain page, scanned with its finer
    // thresholds, which still find the ink.
    const QImage faint = TestImages::Page(PageSize, QRect(100, 200, 1400, 2050), Qt::white, QColor(230, 230, 230));
    ExpectCuts(faint, {false, 200, 150, 101, 101});
}

TEST(AutoCropperTest, SmallCutsKeepTheirPixels)
{
    // Cuts of 4 or less are not reduced by the border, nor set to 0.
    const QImage page = TestImages::Page(PageSize, QRect(2, 3, 1595, 2395));
    ExpectCuts(page, {true, 3, 2, 3, 4});
    EXPECT_EQ(AutoCropper::FindCropRect(page), QRect(3, 3, 1593, 2395));
}

TEST(AutoCropperTest, FortyDifferingGridSamplesMakeAContentPage)
{
    // The grid samples rows 184 * (1..12) and columns 160 * (1..9).
    for (int dots : {39, 40}) {
        SCOPED_TRACE(dots);
        QImage page = TestImages::Page(PageSize, QRect());
        for (int n = 0; n < dots; ++n)
            page.setPixel(160 * (1 + n % 9), 184 * (1 + n / 9), qRgb(0, 0, 0));
        EXPECT_EQ(AutoCropper::ScanMargins(page).isContentPage, dots == 40);
    }
}

TEST(AutoCropperTest, EveryStoredFormatCropsLikeTheRgbPage)
{
    const QImage page = TestImages::Page(QSize(400, 600), QRect(30, 50, 330, 520));
    const QRect expected = AutoCropper::FindCropRect(page);
    // The first top check inside the ink comes in the row after it begins (row 51).
    ASSERT_EQ(expected, QRect(27, 47, 336, 527));
    QImage rgba = page.convertToFormat(QImage::Format_RGBA8888);
    rgba.setPixelColor(399, 599, QColor(255, 255, 255, 0));
    const std::vector<std::pair<const char*, QByteArray>> inputs = {
        {"rgb jpeg", TestImages::Encode(page, "jpeg")},
        {"grey jpeg", TestImages::Encode(TestImages::Grey(page), "jpeg")},
        {"grey png", TestImages::Encode(TestImages::Grey(page), "png")},
        {"16-bit png", TestImages::Encode(page.convertToFormat(QImage::Format_RGBA64), "png")},
        {"palette gif", TestImages::Gif(page)},
        {"rgba png", TestImages::Encode(rgba, "png")},
        {"webp", TestImages::Encode(page, "webp", 100)},
    };
    for (const auto& [name, bytes] : inputs) {
        SCOPED_TRACE(name);
        EXPECT_EQ(AutoCropper::FindCropRect(ImageCodec::Decode(bytes)), expected);
        const QImage cropped = TestImages::Decode(ImageOperations::GetCroppedBitmap(bytes));
        EXPECT_EQ(cropped.size(), expected.size());
        EXPECT_TRUE(TestImages::Near(cropped.pixelColor(1, 1), Qt::white));
        EXPECT_TRUE(TestImages::Near(cropped.pixelColor(4, 5), Qt::black, 40));
    }
    // QImage formats handed in directly are measured in whole pixels too.
    EXPECT_EQ(AutoCropper::FindCropRect(TestImages::Grey(page)), expected);
    EXPECT_EQ(AutoCropper::FindCropRect(page.convertToFormat(QImage::Format_RGB888)), expected);
}

TEST(AutoCropperTest, TurnedPhotoIsCroppedUpright)
{
    const QByteArray turned = TestImages::JpegWithOrientation(ContentPage(), 6);
    const QImage cropped = TestImages::Decode(ImageOperations::GetCroppedBitmap(turned));
    ASSERT_EQ(cropped.size(), QSize(1406, 2058));
    EXPECT_TRUE(TestImages::Near(cropped.pixelColor(1, 1), Qt::white));
    EXPECT_TRUE(TestImages::Near(cropped.pixelColor(4, 5), Qt::black, 40));
    EXPECT_TRUE(TestImages::Near(cropped.pixelColor(1404, 2056), Qt::white));
}

TEST(AutoCropperTest, PicturesTooSmallToCropFail)
{
    // One pixel wide: the side cuts meet.
    EXPECT_THROW(AutoCropper::FindCropRect(TestImages::Page(QSize(1, 40), QRect())), ArgumentOutOfRangeException);
    EXPECT_THROW(AutoCropper::FindCropRect(TestImages::Page(QSize(40, 1), QRect())), ArgumentOutOfRangeException);
    // A busy picture two rows high: the bottom scan's next step would leave the buffer.
    const QImage strip = TestImages::Page(QSize(10, 2), QRect(1, 0, 9, 1));
    EXPECT_THROW(AutoCropper::ScanMargins(strip), ArgumentOutOfRangeException);
    EXPECT_THROW(AutoCropper::FindCropRect(QImage()), ArgumentException);
    EXPECT_THROW(ImageOperations::GetCroppedBitmap(QByteArray("not an image")), FormatException);
    // A small picture that can be cropped still is.
    EXPECT_EQ(AutoCropper::FindCropRect(TestImages::Page(QSize(8, 8), QRect())), QRect(1, 2, 6, 5));
}
