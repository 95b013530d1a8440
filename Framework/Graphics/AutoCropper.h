#pragma once
#include <QImage>
#include <QRect>

namespace Quillbeck::Framework::Graphics {

// Finds the plain margins around a page. The colour of the top-left pixel is the
// background; a coarse grid decides whether the page is busy (a content page) or mostly
// plain; then a scan from each edge inwards stops at the first line with enough pixels
// that differ from the background, or at 15 % (top) or 10 % (other sides) of the page,
// and a thin border is given back.
//
// The scans walk a buffer of 4 bytes per pixel: the image is converted to Format_RGB32 or
// Format_ARGB32 first (ImageCodec), so grey, palette and 16-bit pictures are measured in
// whole pixels. Only the three colour bytes count, in any order.
class AutoCropper
{
public:
    static constexpr int ForcedBorderThickness = 4;
    static constexpr int ContentPageColorTreshold = 200;
    static constexpr double ContentPageRepresentativePixelsPercent = 0.05;
    static constexpr int ContentPageCheckEveryXPixels = 32;
    static constexpr int PresPageColorTreshold = 50;
    static constexpr double PresPageRepresentativePixelsPercent = 0.001;
    static constexpr int PresPageCheckEveryXPixels = 1;

    struct Scan
    {
        bool isContentPage = false;
        int top = 0;    // rows cut at the top, before the border is given back
        int bottom = 0;
        int left = 0;
        int right = 0;
    };

    // The four raw cuts. Throws ArgumentOutOfRangeException when the bottom scan would
    // leave the start of the buffer (a picture only a few rows high), and
    // ArgumentException for an empty image.
    static Scan ScanMargins(const QImage& image);

    // The rectangle to keep (cuts less the border). Throws ArgumentOutOfRangeException
    // when the cuts leave nothing (tiny pictures).
    static QRect FindCropRect(const QImage& image);
};

} // namespace Quillbeck::Framework::Graphics
