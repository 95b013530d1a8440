/*
 * Measures how far a page's plain margins reach and turns that into the rectangle to keep.
 * ScanMargins brings the picture into packed 4-byte pixels, lets IsContentPage choose between two
 * sets of thresholds, and runs the four edge scans over one read-only Buffer. The scans work in
 * byte offsets, so neighbouring pixels are 4 apart and rows 4 * W. FindCropRect then passes each
 * cut through LessBorder and rejects an empty result.
 */
#include "Framework/Graphics/AutoCropper.h"

#include "Framework/Graphics/ImageCodec.h"
#include "Framework/Utils/Exceptions.h"

#include <cstdlib>

namespace Quillbeck::Framework::Graphics {

using Utils::ArgumentException;
using Utils::ArgumentOutOfRangeException;

namespace {

// The colour bytes of a 32-bit pixel come first in memory on little-endian machines.
constexpr int ColourByte = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? 0 : 1;

struct Thresholds
{
    int colour;       // distance above which a pixel is content
    double share;     // share of content samples that stops a scan
    qint64 step;      // sampling step in pixels
};

class Buffer
{
public:
    // Keeps a raw pointer into the image, which must outlive the Buffer. Members are initialised
    // in declaration order, so _length and the background bytes can read the members before them.
    explicit Buffer(const QImage& image)
        : _p(image.constBits() + ColourByte), _w(image.width()), _h(image.height()),
          _length(4 * _w * _h), _r0(_p[0]), _r1(_p[1]), _r2(_p[2])
    {
    }

    qint64 W() const { return _w; }
    qint64 H() const { return _h; }
    qint64 L() const { return _length; }

    // Distance (0 to 765) of the pixel whose first byte is at k from the top-left colour.
    int Distance(qint64 k) const
    {
        // On a white background, a pixel of 200, 190, 180 is 55 + 65 + 75 = 195 away: content at
        // the threshold of 50, background at 200.
        const uchar* px = _p + k;
        return std::abs(px[0] - _r0) + std::abs(px[1] - _r1) + std::abs(px[2] - _r2);
    }

private:
    const uchar* _p;
    qint64 _w;
    qint64 _h;
    qint64 _length;
    int _r0;
    int _r1;
    int _r2;
};

bool IsContentPage(const Buffer& p)
{
    // The grid has 12 rows of 9 samples, and 40 differing ones make a content page, since 39 / 130
    // is not above 0.3. That takes at least five rows. Below 13 rows or 10 columns a step becomes
    // 0 and the samples coincide, still inside the buffer.
    const qint64 rowStep = p.H() / 13;
    const qint64 columnStep = p.W() / 10;
    int differing = 0;
    for (qint64 y = 1; y <= 12; ++y) {
        for (qint64 x = 1; x <= 9; ++x) {
            if (p.Distance(4 * (y * rowStep * p.W() + x * columnStep)) > 100)
                ++differing;
        }
        if (differing / 130.0 > 0.3)
            return true;
    }
    return false;
}

bool Enough(qint64 step, qint64 count, qint64 lineLength, double share)
{
    // Each sample stands for `step` pixels. On a content page 1600 wide, 2 samples give 64 / 1600
    // = 0.04 and 3 give 0.06, which passes 0.05.
    return double(step * count) / double(lineLength) > share;
}

// The byte offset (not the pixel index) is taken modulo the width in pixels, so how often
// a check comes along depends on the width; stored crops were made that way.
int ScanTop(const Buffer& p, const Thresholds& t)
{
    const qint64 limit = (15 * p.H()) / 100;
    qint64 i = 0;
    qint64 count = 0;
    while (i < p.L()) {
        if (p.Distance(i) > t.colour)
            ++count;
        if (i % p.W() < t.step) {
            if ((i / 4) / p.W() > limit || Enough(t.step, count, p.W(), t.share))
                break;
            count = 0;
        }
        i += 4 * t.step;
    }
    return int((i / 4) / p.W());
}

int ScanBottom(const Buffer& p, const Thresholds& t)
{
    const qint64 limit = (10 * p.H()) / 100;
    qint64 j = p.L();
    qint64 count = 0;
    while (j != 0) {
        // j is the offset just past the sampled pixel. It stays a multiple of 4 and above 0 here,
        // so j - 4 is never before the buffer.
        if (p.Distance(j - 4) > t.colour)
            ++count;
        if (j % p.W() < t.step) {
            if (((p.L() - j) / 4) / p.W() > limit || Enough(t.step, count, p.W(), t.share))
                break;
            count = 0;
        }
        j -= 4 * t.step;
        if (j < 0)
            throw ArgumentOutOfRangeException("The page is too small to be cropped");
    }
    return int(((p.L() - j) / 4) / p.W());
}

int ScanLeft(const Buffer& p, const Thresholds& t)
{
    const qint64 limit = (10 * p.W()) / 100;
    qint64 column = 0;
    qint64 i = 0;
    qint64 count = 0;
    while (i < p.L()) {
        if (p.Distance(i) > t.colour)
            ++count;
        i += 4 * p.W() * t.step;
        if (i >= p.L()) {
            // The column is counted before it is judged, so the result includes the one that
            // stopped the scan: enough content in column 0 gives 1. At width 1000 the limit is 100
            // and the largest cut 101.
            ++column;
            i = 4 * column;
            if (column > limit || Enough(t.step, count, p.H(), t.share))
                break;
            count = 0;
        }
    }
    return int(column);
}

int ScanRight(const Buffer& p, const Thresholds& t)
{
    const qint64 limit = (10 * p.W()) / 100;
    qint64 column = 0;
    qint64 back = 0;
    qint64 j = p.L();
    qint64 count = 0;
    while (j > 0) {
        if (p.Distance(j - 4) > t.colour)
            ++count;
        j -= 4 * p.W() * t.step;
        if (j <= 0) {
            ++column;
            // Each new column starts one pixel further left in the last row, and is then sampled
            // upwards.
            back += 4;
            j = p.L() - back;
            if (column > limit || Enough(t.step, count, p.H(), t.share))
                break;
            count = 0;
        }
    }
    return int(column);
}

int LessBorder(int cut)
{
    // Cuts of 4 or less stay whole: 10 becomes 6, 5 becomes 1, and 4 remains 4.
    return cut > AutoCropper::ForcedBorderThickness ? cut - AutoCropper::ForcedBorderThickness : cut;
}

} // namespace

AutoCropper::Scan AutoCropper::ScanMargins(const QImage& source)
{
    if (source.isNull() || source.width() <= 0 || source.height() <= 0)
        throw ArgumentException("The page has no pixels");
    QImage image = ImageCodec::ToPixelFormat(source);
    if (image.bytesPerLine() != 4 * qsizetype(image.width()))
        image = image.copy(); // the scans need rows without padding
    const Buffer p(image);

    Scan scan;
    scan.isContentPage = IsContentPage(p);
    const Thresholds t = scan.isContentPage
        ? Thresholds{ContentPageColorTreshold, ContentPageRepresentativePixelsPercent, ContentPageCheckEveryXPixels}
        : Thresholds{PresPageColorTreshold, PresPageRepresentativePixelsPercent, PresPageCheckEveryXPixels};
    scan.top = ScanTop(p, t);
    scan.bottom = ScanBottom(p, t);
    scan.left = ScanLeft(p, t);
    scan.right = ScanRight(p, t);
    return scan;
}

QRect AutoCropper::FindCropRect(const QImage& image)
{
    const Scan scan = ScanMargins(image);
    const int top = LessBorder(scan.top);
    const int bottom = LessBorder(scan.bottom);
    const int left = LessBorder(scan.left);
    const int right = LessBorder(scan.right);
    // At width 1000, raw cuts of 21 left and 11 right become 17 and 7, so the kept part starts at
    // 17 and is 976 wide.
    const QRect keep(left, top, image.width() - right - left, image.height() - bottom - top);
    if (keep.width() <= 0 || keep.height() <= 0)
        throw ArgumentOutOfRangeException("The page is too small to be cropped");
    return keep;
}

} // namespace Quillbeck::Framework::Graphics
