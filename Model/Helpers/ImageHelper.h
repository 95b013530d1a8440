#pragma once
#include <QByteArray>
#include <QColor>
#include <QSize>
#include <QString>
#include <QtGlobal>
#include <qcoro/qcorotask.h>

#include <optional>

namespace Quillbeck::Vellix::Model::Helpers {

// Thumbnails, the wide tile, the shelf background, night mode, WebP conversion and the
// automatic cropping of pages, plus the display scale captured at start-up.
//
// The image operations are coroutines: they copy the bytes to the pool, decode, work and
// encode there (Framework::Graphics::ImageOperations), and resume on the caller's thread
// with a new JPEG. A failure (unreadable, truncated or unsupported data) arrives with its
// kind: FormatException, ArgumentException or ArgumentOutOfRangeException. Code that is
// already on the pool calls ImageOperations directly.
class ImageHelper
{
public:
    enum class ThumbnailSize { Small = 0, Wide = 1, Large = 2 };

    // Display resolution scale in percent (100, 140, 180 ...); 0 until start-up sets it.
    static int ResolutionScale();
    static void SetResolutionScale(int value);
    // Physical pixels per view pixel; 0.0 until start-up sets it.
    static double PixelsRatio();
    static void SetPixelsRatio(double value);

    // The pixel size of a thumbnail for this device family times PixelsRatio (0 x 0 before
    // the display scale is known).
    static void GetThumbnailDimensions(ThumbnailSize size, quint32& width, quint32& height);
    static QSize GetThumbnailDimensions(ThumbnailSize size);

    // The page stretched to the thumbnail dimensions, scaled up when it is smaller (a book
    // whose first page is small still gets a cover): always an image. Fails with
    // ArgumentOutOfRangeException before the display scale is known (0 x 0).
    static QCoro::Task<std::optional<QByteArray>> GenerateThumbnail(QByteArray page, ThumbnailSize size);

    // The page scaled to the targets (see ImageOperations::ScaledSize); nothing when it is
    // smaller than a given target. Throws ArgumentException when neither is given.
    static QCoro::Task<std::optional<QByteArray>> ResizeImage(QByteArray page, std::optional<quint32> targetWidth,
                                                              std::optional<quint32> targetHeight);

    static bool IsWebP(const QByteArray& webp);

    // JPEG bytes for WebP content; other content comes back unchanged (the same bytes).
    static QCoro::Task<QByteArray> ConvertWebpToJpg(QByteArray content);

    // The wide tile cut from a large thumbnail. Fails when the thumbnail is narrower or
    // lower than the wide tile (made at a smaller display scale).
    static QCoro::Task<QByteArray> ExtractWideTile(QByteArray largeTile);

    // The lower two thirds of the page at the page's aspect ratio.
    static QCoro::Task<QByteArray> GetBackgroundImagePart(QByteArray page);

    // Near-white pixels lose `g` of green and `b` of blue; `r` is unused.
    static QCoro::Task<QByteArray> GetNightMode(QByteArray page, double whites, double r, double g, double b);

    // The page without its plain margins (Framework::Graphics::AutoCropper).
    static QCoro::Task<QByteArray> GetCroppedBitmapAsync(QByteArray page);

    // "#RRGGBB" as an opaque colour. Throws ArgumentException "color is not in #XXXXXX
    // format" for any other shape, FormatException for a pair that is not hexadecimal.
    static QColor GetBrushFromString(const QString& color);

    // "scale-180", "scale-140" or "scale-100" after ResolutionScale.
    static QString GetScaledImgName();
};

} // namespace Quillbeck::Vellix::Model::Helpers
