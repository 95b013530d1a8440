/*
 * Produces new JPEGs from encoded page images: scaled copies, thumbnails, cut-out parts,
 * night-mode and cropped pages. Pixels come in through ImageCodec, pass one step of scaling,
 * cutting or recolouring, and leave through ImageCodec::EncodeJpeg. The size and rectangle
 * calculations are separate functions that touch no pixels, and every cut goes through EncodePart,
 * which checks the rectangle. Nothing is kept between calls; the scratch buffer and stage times
 * belong to the caller.
 */
#include "Framework/Graphics/ImageOperations.h"

#include "Framework/Graphics/AutoCropper.h"
#include "Framework/Graphics/DecimalScaling.h"
#include "Framework/Graphics/ImageCodec.h"
#include "Framework/Utils/Exceptions.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace Quillbeck::Framework::Graphics {

using Utils::ArgumentException;
using Utils::ArgumentOutOfRangeException;
using Utils::FormatException;

namespace {

// Raises 0 to 1, so that a very long or flat page still gets a size with pixels in it.
int Side(quint64 value)
{
    return int(std::max<quint64>(value, 1));
}

// The fraction is cut off after the clamp: 200 less 30.5 is 169.5 and becomes 169. A negative
// amount brightens, up to 255.
uchar LessNotBelowZero(int channel, double amount)
{
    // std::clamp hands a NaN back, and converting that to uchar is undefined, so a NaN amount
    // leaves the channel alone.
    if (std::isnan(amount))
        return uchar(channel);
    return uchar(std::clamp(double(channel) - amount, 0.0, 255.0));
}

// 150 / 0.0254 is 5905.5, rounded up because QImage takes whole dots per metre.
constexpr int WebpJpegDotsPerMetre = 5906; // 150 dpi

} // namespace

std::optional<QSize> ImageOperations::ScaledSize(QSize source, std::optional<quint32> targetWidth,
                                                 std::optional<quint32> targetHeight)
{
    if (!targetWidth && !targetHeight)
        throw ArgumentException("Either targetWidth or targetHeight must be provided (or both).");
    if ((targetWidth && *targetWidth == 0) || (targetHeight && *targetHeight == 0))
        throw ArgumentOutOfRangeException("The target size must be at least one pixel");
    const auto w = quint32(source.width());
    const auto h = quint32(source.height());
    // A target equal to its side is accepted: for a source 800 wide, 800 passes and 801 gives
    // nothing.
    if ((targetWidth && *targetWidth > w) || (targetHeight && *targetHeight > h))
        return std::nullopt;
    if (targetWidth && targetHeight)
        return QSize(int(*targetWidth), int(*targetHeight));
    if (targetHeight)
        return QSize(Side(DecimalScaling::WidthForHeight(*targetHeight, w, h)), int(*targetHeight));
    return QSize(int(*targetWidth), Side(DecimalScaling::HeightForWidth(*targetWidth, w, h)));
}

std::optional<QByteArray> ImageOperations::Resize(const QByteArray& page, std::optional<quint32> targetWidth,
                                                  std::optional<quint32> targetHeight)
{
    // ScaledSize makes the same check, but runs only as the decoder's callback. A target of 0 is
    // still found there, after the source size is known.
    if (!targetWidth && !targetHeight) // before the page is even looked at
        throw ArgumentException("Either targetWidth or targetHeight must be provided (or both).");
    // One reader for the size and the pixels.
    const std::optional<QImage> image = ImageCodec::DecodeFitted(
        page, [&](QSize source) { return ScaledSize(source, targetWidth, targetHeight); });
    if (!image)
        return std::nullopt;
    return ImageCodec::EncodeJpeg(*image);
}

namespace {

// Makes the size callback for DecodeFitted that ignores the source size. The check runs when the
// callback is made, so an empty size throws before any decoding. Because the callback always
// answers with a size, both Thumbnail overloads dereference the decoded result without testing it.
std::function<std::optional<QSize>(QSize)> Exactly(QSize size)
{
    if (size.isEmpty())
        throw ArgumentOutOfRangeException("The target size must be at least one pixel");
    return [size](QSize) -> std::optional<QSize> { return size; };
}

} // namespace

QByteArray ImageOperations::Thumbnail(const QByteArray& page, QSize size)
{
    const auto fit = Exactly(size);
    return ImageCodec::EncodeJpeg(*ImageCodec::DecodeFitted(page, fit));
}

QByteArray ImageOperations::Thumbnail(const QByteArray& page, QSize size, ImageCodec::PixelScratch& scratch,
                                      ImageCodec::StageTimes& times)
{
    const auto fit = Exactly(size);
    const QImage image = *ImageCodec::DecodeFitted(page, fit, scratch, times);
    const auto start = ImageCodec::ThreadCpuClock::now();
    QByteArray jpeg = ImageCodec::EncodeJpeg(image);
    // Added rather than assigned, so one StageTimes can sum up a whole loop of pages.
    times.encode += ImageCodec::ThreadCpuClock::now() - start;
    return jpeg;
}

// For a 300x300 picture and a 300x150 tile the result starts at (0, 100) and ends at row 250. A
// 300x220 tile would need 320 rows and throws. A tile that is too wide is caught by the same
// containment test.
QRect ImageOperations::WideTileBounds(QSize largeTile, QSize tile)
{
    if (tile.isEmpty())
        throw ArgumentOutOfRangeException("The wide tile size is empty");
    const QRect bounds((largeTile.width() - tile.width()) / 2, largeTile.height() / 3, tile.width(), tile.height());
    if (!QRect(QPoint(0, 0), largeTile).contains(bounds))
        throw ArgumentOutOfRangeException("The wide tile does not fit in the image");
    return bounds;
}

QByteArray ImageOperations::ExtractWideTile(const QByteArray& largeTile, QSize tile)
{
    const QImage image = ImageCodec::Decode(largeTile);
    return EncodePart(image, WideTileBounds(image.size(), tile));
}

// An 800x1200 page gives cut 400, height 800, ratio 1.5 and width 533, placed at x = 133. The
// height is what remains below the cut, so the part ends exactly at the bottom edge whatever the
// division by 3 drops. Neither side of the page may be 0, since both end up in a divisor.
QRect ImageOperations::BackgroundBounds(QSize page)
{
    const int cut = page.height() / 3;
    const int partHeight = page.height() - cut;
    const double ratio = double(page.height()) / double(page.width());
    const int partWidth = Side(quint64(partHeight / ratio));
    return QRect((page.width() - partWidth) / 2, cut, partWidth, partHeight);
}

QByteArray ImageOperations::GetBackgroundImagePart(const QByteArray& page)
{
    const QImage image = ImageCodec::Decode(page);
    return EncodePart(image, BackgroundBounds(image.size()));
}

// Both 240 and 240.5 as `whites` give a lowest channel value of 241; a negative `whites` gives 0,
// so that every pixel is changed.
void ImageOperations::ApplyNightMode(QImage& image, double whites, double /*r*/, double g, double b)
{
    // The loop below reads rows as QRgb, so the conversion must come first. It also happens when
    // the early return leaves the colours as they are.
    image = ImageCodec::ToPixelFormat(std::move(image));
    // No channel can exceed 255. Leaving here also keeps NaN and huge values out of the conversion
    // to int.
    if (std::isnan(whites) || whites >= 255)
        return;
    // A channel c is above `whites` exactly when c >= floor(whites) + 1.
    const int lowest = whites < 0 ? 0 : int(std::floor(whites)) + 1;
    // The amounts are the same for the whole picture, so each possible channel value is worked out
    // once. With `b` = 60, blue[250] is 190 and blue[40] is 0.
    std::array<uchar, 256> green{};
    std::array<uchar, 256> blue{};
    for (int c = 0; c < 256; ++c) {
        green[c] = LessNotBelowZero(c, g);
        blue[c] = LessNotBelowZero(c, b);
    }
    const int width = image.width();
    const int height = image.height();
    for (int y = 0; y < height; ++y) {
        // The non-const scanLine detaches, so pixels shared with another QImage are not written
        // to.
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // Without a branch: pages mix near-white and ink too finely for prediction.
            const QRgb px = line[x];
            const int gr = qGreen(px);
            const int bl = qBlue(px);
            // The single & evaluates all three comparisons instead of jumping out at the first
            // false one.
            const bool above = (qRed(px) >= lowest) & (gr >= lowest) & (bl >= lowest);
            // The mask keeps alpha and red. With `g` = 20 and `b` = 60, 0xFFFAF8F5 becomes
            // 0xFFFAE4B9.
            const QRgb changed = (px & 0xFFFF0000u) | (uint(green[gr]) << 8) | blue[bl];
            line[x] = above ? changed : px;
        }
    }
}

QByteArray ImageOperations::GetNightMode(const QByteArray& page, double whites, double r, double g, double b)
{
    QImage image = ImageCodec::Decode(page);
    ApplyNightMode(image, whites, r, g, b);
    return ImageCodec::EncodeJpeg(image);
}

QByteArray ImageOperations::ConvertWebpToJpg(const QByteArray& content)
{
    // first() must not be asked for more bytes than there are, hence the minimum for content
    // shorter than 20 bytes.
    if (!ImageCodec::IsWebP(content.first(std::min<qsizetype>(content.size(), 20))))
        return content;
    QImage image;
    try {
        image = ImageCodec::Decode(content);
    } catch (const FormatException& e) {
        // Thrown again as the same type, so callers that catch FormatException still do; other
        // exceptions pass through unchanged.
        throw FormatException(std::string("The WebP page can't be decoded: ") + e.what());
    }
    image.setDotsPerMeterX(WebpJpegDotsPerMetre);
    image.setDotsPerMeterY(WebpJpegDotsPerMetre);
    return ImageCodec::EncodeJpeg(image);
}

QByteArray ImageOperations::GetCroppedBitmap(const QByteArray& page)
{
    const QImage image = ImageCodec::Decode(page);
    return EncodePart(image, AutoCropper::FindCropRect(image));
}

// `bounds` is in pixels of `source` and must lie wholly inside it. The part borrows the memory of
// `image`, which therefore has to live until EncodeJpeg returns.
QByteArray ImageOperations::EncodePart(const QImage& source, QRect bounds)
{
    // The view's start is computed with 4 bytes per pixel, so the format has to be settled first.
    const QImage image = ImageCodec::ToPixelFormat(source);
    if (!image.rect().contains(bounds) || bounds.isEmpty())
        throw ArgumentOutOfRangeException("The part lies outside the image");
    // A view of the rows inside the part; the writer reads it line by line.
    QImage part(image.constScanLine(bounds.y()) + 4 * qsizetype(bounds.x()), bounds.width(), bounds.height(),
                image.bytesPerLine(), image.format());
    // A QImage built over raw memory knows nothing of the source's resolution, so it is copied by
    // hand.
    part.setDotsPerMeterX(image.dotsPerMeterX());
    part.setDotsPerMeterY(image.dotsPerMeterY());
    return ImageCodec::EncodeJpeg(part);
}

} // namespace Quillbeck::Framework::Graphics
