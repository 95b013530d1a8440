#pragma once
#include "Framework/Graphics/ImageCodec.h"

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QtGlobal>

#include <optional>

namespace Quillbeck::Framework::Graphics {

// Encoded image in, JPEG out. Blocking and stateless: callers on the UI thread run these on
// the pool. Every result is a new JPEG of the upright picture (EXIF orientation applied once,
// at decode). Failures throw (see ImageCodec) and never return a partial image.
class ImageOperations
{
public:
    // The upright size of `source` scaled to the targets: with one target the other side
    // keeps the aspect ratio (DecimalScaling), with both the aspect ratio is not kept.
    // Nothing when a given target exceeds its side. A derived side of 0 becomes 1.
    // Throws ArgumentException when neither target is given, ArgumentOutOfRangeException for
    // a target of 0.
    static std::optional<QSize> ScaledSize(QSize source, std::optional<quint32> targetWidth,
                                           std::optional<quint32> targetHeight);

    // The page scaled to ScaledSize, or nothing when it is too small. Decodes at reduced
    // size where the format allows it.
    static std::optional<QByteArray> Resize(const QByteArray& page, std::optional<quint32> targetWidth,
                                            std::optional<quint32> targetHeight);

    // A book's thumbnail: the page stretched to exactly `size`, scaled down or, when the page
    // is smaller than the thumbnail, up (so that a small first page still gives a cover).
    // ArgumentOutOfRangeException for an empty size.
    static QByteArray Thumbnail(const QByteArray& page, QSize size);
    // The same for loops over many pages: the decoded page lives in `scratch`, and the
    // decode, the scaling and the encoding are timed. The same bytes as Thumbnail.
    static QByteArray Thumbnail(const QByteArray& page, QSize size, ImageCodec::PixelScratch& scratch,
                                ImageCodec::StageTimes& times);

    // The wide live-tile picture of a large thumbnail: `tile` wide, centred, from a third
    // of the height down. Throws ArgumentOutOfRangeException when it does not fit.
    static QRect WideTileBounds(QSize largeTile, QSize tile);
    static QByteArray ExtractWideTile(const QByteArray& largeTile, QSize tile);

    // The lower two thirds of the page, narrowed symmetrically to keep its aspect ratio.
    static QRect BackgroundBounds(QSize page);
    static QByteArray GetBackgroundImagePart(const QByteArray& page);

    // Near-white pixels (all three channels above `whites`) lose `g` of green and `b` of
    // blue; red and alpha stay. `r` is accepted and unused, as callers have always passed it.
    static void ApplyNightMode(QImage& image, double whites, double r, double g, double b);
    static QByteArray GetNightMode(const QByteArray& page, double whites, double r, double g, double b);

    // WebP content as JPEG (150 dpi); any other content is returned as it is.
    static QByteArray ConvertWebpToJpg(const QByteArray& content);

    // The page without its plain margins (AutoCropper).
    static QByteArray GetCroppedBitmap(const QByteArray& page);

    // `bounds` of `image` as JPEG, without copying the pixels first.
    static QByteArray EncodePart(const QImage& image, QRect bounds);
};

} // namespace Quillbeck::Framework::Graphics
