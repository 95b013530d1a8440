/*
 * Computes the pixel box for a page, decodes the stored bytes towards it, then crops and
 * recolours. TargetFor makes the PageTarget that the other steps read; DecodeForScreen chains
 * DecodeCached and Process, while already processed bytes need DecodeCached alone.
 */
#include "Common/PagePipeline.h"

#include "Framework/Graphics/AutoCropper.h"
#include "Framework/Graphics/ImageCodec.h"
#include "Framework/Graphics/ImageOperations.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QLoggingCategory>

#include <cmath>

Q_LOGGING_CATEGORY(lcPagePipeline, "vellix.app.pages")

namespace Quillbeck::Vellix::App::Common {

using Framework::Graphics::AutoCropper;
using Framework::Graphics::ImageCodec;
using Framework::Graphics::ImageOperations;

PageTarget PagePipeline::TargetFor(QSizeF screen, double devicePixelRatio, Model::PageMode pageMode,
                                   Model::FitMode fitMode, double factor)
{
    PageTarget target;
    const double ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    const double w = screen.width() * ratio * factor;
    const double h = screen.height() * ratio * factor;
    const bool twoPages = pageMode != Model::PageMode::OnePage;
    // An empty screen area leaves both sides absent, so only the texture limit bounds the page.
    if (w <= 0 || h <= 0)
        return target;
    switch (fitMode) {
    case Model::FitMode::FitWidth:
        // A screen 1200 wide at ratio 1.5 and factor 1 gives 1800 pixels, or 900 for each of two
        // pages.
        target.Width = int(twoPages ? w * 0.5 : w);
        break;
    case Model::FitMode::FitHeight:
        target.Height = int(h);
        break;
    case Model::FitMode::FitBoth:
        // Only the shorter side of the screen constrains the page; a square screen counts as
        // landscape.
        if (h <= w)
            target.Height = int(h);
        else
            target.Width = int(w);
        break;
    }
    return target;
}

QSize PagePipeline::DecodeSize(QSize source, const PageTarget& target)
{
    if (source.isEmpty())
        return source;
    // Starting at 1 and taking minimums means a page is never enlarged. A 2000x3000 page with
    // target height 1500 gets scale 0.5 and becomes 1000x1500.
    double scale = 1.0;
    if (target.Width && *target.Width > 0)
        scale = std::min(scale, double(*target.Width) / source.width());
    if (target.Height && *target.Height > 0)
        scale = std::min(scale, double(*target.Height) / source.height());
    const int limit = std::max(1, target.MaxTextureSize);
    scale = std::min({scale, double(limit) / source.width(), double(limit) / source.height()});
    // A very thin page could round to zero: 20000x1 under a limit of 8192 has scale 0.41, so the
    // height is held at 1.
    return QSize(std::max(1, int(std::lround(source.width() * scale))),
                 std::max(1, int(std::lround(source.height() * scale))));
}

QImage PagePipeline::Process(QImage image, const PageTarget& target)
{
    if (image.isNull())
        return image;
    // Conversion comes first so that cropping and recolouring both get the same pixel format.
    image = ImageCodec::ToPixelFormat(std::move(image));
    if (target.Crop) {
        try {
            const QRect keep = AutoCropper::FindCropRect(image);
            if (keep.isValid() && keep != image.rect())
                image = image.copy(keep);
        } catch (const std::exception& error) {
            // A page never vanishes because its margins could not be found.
            qCDebug(lcPagePipeline) << "page not cropped:" << error.what();
        }
    }
    // Recolouring follows the crop, so the margins are searched in the page's own colours.
    if (target.NightMode)
        ImageOperations::ApplyNightMode(image, NightWhites, NightR, NightG, NightB);
    return image;
}

bool PagePipeline::NeedsProcessing(const QImage& image, const PageTarget& target)
{
    // Any crop request answers true without searching for margins, even if Process would then keep
    // the whole page.
    return target.Crop || target.NightMode || !ImageCodec::HasPixelFormat(image);
}

QImage PagePipeline::DecodeCached(const QByteArray& bytes, const PageTarget& target)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    QSize size = reader.size();
    // The reader reports the size before the orientation is applied. The Rotate90 bit is also part
    // of the 270 degree and mirrored quarter turns, so this one test covers them all.
    if (size.isValid() && (reader.transformation() & QImageIOHandler::TransformationRotate90))
        size.transpose();
    const QSize decode = DecodeSize(size, target);
    if (size.isValid() && decode != size) {
        // Scaling happens before the rotation, so the size is turned back. A stored 3000x2000 page
        // shown upright as 2000x3000 with target height 1500 decodes to 1000x1500, requested here
        // as 1500x1000. If the size is unknown, the image is read unscaled.
        QSize scaled = decode;
        if (reader.transformation() & QImageIOHandler::TransformationRotate90)
            scaled.transpose();
        reader.setScaledSize(scaled);
    }
    QImage image = reader.read();
    if (image.isNull())
        return image;
    return ImageCodec::ToPixelFormat(std::move(image));
}

QImage PagePipeline::DecodeForScreen(const QByteArray& bytes, const PageTarget& target)
{
    return Process(DecodeCached(bytes, target), target);
}

QByteArray PagePipeline::EncodeForCache(const QImage& image)
{
    return ImageCodec::EncodeJpeg(image);
}

} // namespace Quillbeck::Vellix::App::Common
