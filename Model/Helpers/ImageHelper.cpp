/*
 * Computes thumbnail sizes from the display scale and runs image operations on the thread pool.
 * The scale and the pixel ratio are process-wide atomics that have to be set before sizes are
 * asked for. The coroutines settle sizes and argument checks first, then capture the bytes by
 * value and await the pool's result.
 */
#include "Model/Helpers/ImageHelper.h"

#include "Framework/Graphics/ImageCodec.h"
#include "Framework/Graphics/ImageOperations.h"
#include "Framework/Utils/Exceptions.h"
#include "Framework/Utils/ThreadHelper.h"
#include "Model/Helpers/DeviceManager.h"

#include <algorithm>
#include <atomic>

namespace Quillbeck::Vellix::Model::Helpers {

using Framework::Graphics::ImageCodec;
using Framework::Graphics::ImageOperations;
using Framework::Utils::ArgumentException;
using Framework::Utils::FormatException;
using Framework::Utils::ThreadHelper;

namespace {

// Written once on the UI thread at start-up, read from any thread.
std::atomic<int> _resolutionScale{0};
std::atomic<double> _pixelsRatio{0.0};

// Sizes in view pixels, before the ratio is applied. The wide tile is the same on a phone; the
// other two differ.
QSize BaseDimensions(ImageHelper::ThumbnailSize size, bool isPhone)
{
    switch (size) {
    case ImageHelper::ThumbnailSize::Wide:
        return {310, 150};
    case ImageHelper::ThumbnailSize::Large:
        return isPhone ? QSize(362, 521) : QSize(330, 470);
    default: // Small and any other value
        return isPhone ? QSize(57, 82) : QSize(160, 230);
    }
}

// base * ratio truncated; a ratio that is not positive (unset) gives 0.
quint32 Scaled(int base, double ratio)
{
    // 57 at a ratio of 1.4 is 79.8 and gives 79. The cap is the largest quint32, since converting
    // a larger double would be undefined; a NaN fails the comparison and gives 0.
    const double value = base * ratio;
    return value > 0 ? quint32(std::min(value, 4294967295.0)) : 0;
}

int HexPair(const QString& color, int at)
{
    bool ok = false;
    const QStringView pair = QStringView(color).mid(at, 2);
    // The digits are checked by hand because toInt also accepts a sign, so "+F" would otherwise
    // pass as 15.
    const bool digits = pair.size() == 2 && std::all_of(pair.begin(), pair.end(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    });
    const int value = digits ? pair.toInt(&ok, 16) : 0;
    if (!ok)
        throw FormatException("color holds a value that is not hexadecimal");
    return value;
}

} // namespace

int ImageHelper::ResolutionScale()
{
    return _resolutionScale.load(std::memory_order_relaxed);
}

void ImageHelper::SetResolutionScale(int value)
{
    _resolutionScale.store(value, std::memory_order_relaxed);
}

double ImageHelper::PixelsRatio()
{
    return _pixelsRatio.load(std::memory_order_relaxed);
}

void ImageHelper::SetPixelsRatio(double value)
{
    _pixelsRatio.store(value, std::memory_order_relaxed);
}

void ImageHelper::GetThumbnailDimensions(ThumbnailSize size, quint32& width, quint32& height)
{
    const QSize base = BaseDimensions(size, DeviceManager::IsPhone());
    // Read once, so that width and height use the same ratio even if it is set in between.
    const double ratio = PixelsRatio();
    width = Scaled(base.width(), ratio);
    height = Scaled(base.height(), ratio);
}

QSize ImageHelper::GetThumbnailDimensions(ThumbnailSize size)
{
    quint32 width = 0;
    quint32 height = 0;
    GetThumbnailDimensions(size, width, height);
    return {int(width), int(height)};
}

QCoro::Task<std::optional<QByteArray>> ImageHelper::GenerateThumbnail(QByteArray page, ThumbnailSize size)
{
    // Taken before the move to the pool, so a later change of the ratio does not affect this
    // thumbnail.
    const QSize dimensions = GetThumbnailDimensions(size);
    auto work = [page, dimensions] { return std::optional<QByteArray>(ImageOperations::Thumbnail(page, dimensions)); };
    co_return co_await ThreadHelper::RunOnPool(std::move(work));
}

// Each pool lambda is a named local moved into RunOnPool: g++ 12 destroys a temporary that
// lives in a co_await expression twice, which frees the bytes its captures share.

QCoro::Task<std::optional<QByteArray>> ImageHelper::ResizeImage(QByteArray page, std::optional<quint32> targetWidth,
                                                                 std::optional<quint32> targetHeight)
{
    // This is a coroutine, so the exception reaches the caller when the task is awaited, not at
    // the call.
    if (!targetWidth && !targetHeight)
        throw ArgumentException("Either targetWidth or targetHeight must be provided (or both).");
    auto work = [page, targetWidth, targetHeight] { return ImageOperations::Resize(page, targetWidth, targetHeight); };
    co_return co_await ThreadHelper::RunOnPool(std::move(work));
}

bool ImageHelper::IsWebP(const QByteArray& webp)
{
    return ImageCodec::IsWebP(webp);
}

QCoro::Task<QByteArray> ImageHelper::ConvertWebpToJpg(QByteArray content)
{
    // Only the first 20 bytes are passed to the check. The minimum is needed because first() must
    // not be asked for more bytes than there are. Content that is not WebP returns without a trip
    // to the pool.
    if (!IsWebP(content.first(std::min<qsizetype>(content.size(), 20))))
        co_return content;
    auto work = [content] { return ImageOperations::ConvertWebpToJpg(content); };
    co_return co_await ThreadHelper::RunOnPool(std::move(work));
}

QCoro::Task<QByteArray> ImageHelper::ExtractWideTile(QByteArray largeTile)
{
    // The tile uses the current ratio, so the large thumbnail should come from the same one: at
    // 1.5 the tile is 465 x 225, and a large thumbnail on a desktop is 495 x 705.
    const QSize tile = GetThumbnailDimensions(ThumbnailSize::Wide);
    auto work = [largeTile, tile] { return ImageOperations::ExtractWideTile(largeTile, tile); };
    co_return co_await ThreadHelper::RunOnPool(std::move(work));
}

QCoro::Task<QByteArray> ImageHelper::GetBackgroundImagePart(QByteArray page)
{
    auto work = [page] { return ImageOperations::GetBackgroundImagePart(page); };
    co_return co_await ThreadHelper::RunOnPool(std::move(work));
}

QCoro::Task<QByteArray> ImageHelper::GetNightMode(QByteArray page, double whites, double r, double g, double b)
{
    // The thresholds and the page are captured by value, because the lambda runs on another
    // thread.
    auto work = [page, whites, r, g, b] { return ImageOperations::GetNightMode(page, whites, r, g, b); };
    co_return co_await ThreadHelper::RunOnPool(std::move(work));
}

QCoro::Task<QByteArray> ImageHelper::GetCroppedBitmapAsync(QByteArray page)
{
    auto work = [page] { return ImageOperations::GetCroppedBitmap(page); };
    co_return co_await ThreadHelper::RunOnPool(std::move(work));
}

QColor ImageHelper::GetBrushFromString(const QString& color)
{
    // The length check guarantees that the pairs at 1, 3 and 5 exist. "#0078D7" gives 0, 120 and
    // 215.
    if (!color.startsWith(u'#') || color.size() != 7)
        throw ArgumentException("color is not in #XXXXXX format");
    return QColor(HexPair(color, 1), HexPair(color, 3), HexPair(color, 5), 255);
}

QString ImageHelper::GetScaledImgName()
{
    // Only exact values match: 150, or the 0 from before start-up, gives "scale-100".
    switch (ResolutionScale()) {
    case 180:
        return QStringLiteral("scale-180");
    case 140:
        return QStringLiteral("scale-140");
    default:
        return QStringLiteral("scale-100");
    }
}

} // namespace Quillbeck::Vellix::Model::Helpers
