#pragma once
#include "Model/FitMode.h"
#include "Model/PageMode.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QSizeF>

#include <optional>

namespace Quillbeck::Vellix::App::Common {

// What a page must look like on screen: the box it is decoded into and the reader's
// processing. A value, handed to pool work.
struct PageTarget
{
    // Pixels; an absent side does not constrain.
    std::optional<int> Width;
    std::optional<int> Height;
    // The largest texture the window takes; neither side of a page goes beyond it.
    int MaxTextureSize = 8192;
    bool Crop = false;
    bool NightMode = false;
};

// Turns a page's stored bytes into the image the view shows. Blocking and stateless: the
// reading view runs these on the pool.
class PagePipeline
{
public:
    static constexpr double NightWhites = 100, NightR = 0, NightG = 49, NightB = 103;

    // The target of a page for the screen area (logical pixels), the pixel ratio and the
    // display modes: the fitted side, halved in the two-page layouts for fit width. `factor`
    // sharpens rendered pages (PDF).
    static PageTarget TargetFor(QSizeF screen, double devicePixelRatio, Model::PageMode pageMode,
                                Model::FitMode fitMode, double factor = 1.0);

    // The size a page of `source` pixels is decoded at: scaled down to the target (never
    // up), and within the texture limit; the aspect ratio is kept.
    static QSize DecodeSize(QSize source, const PageTarget& target);

    // Decodes at DecodeSize, then crops and recolours as asked. A null image when the
    // bytes are no image.
    static QImage DecodeForScreen(const QByteArray& bytes, const PageTarget& target);
    // Crops and recolours an image that is already at its size (a rendered PDF page).
    static QImage Process(QImage image, const PageTarget& target);
    // Whether Process would change the image at all.
    static bool NeedsProcessing(const QImage& image, const PageTarget& target);
    // A cached page is already processed: only the size is applied.
    static QImage DecodeCached(const QByteArray& bytes, const PageTarget& target);

    // The bytes the read cache keeps of a shown page.
    static QByteArray EncodeForCache(const QImage& image);
};

} // namespace Quillbeck::Vellix::App::Common
