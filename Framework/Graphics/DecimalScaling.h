#pragma once
#include <QtGlobal>

namespace Quillbeck::Framework::Graphics {

// Keeps one side of an image when the other is given, with the ratio height/width held as
// a 96-bit base-10 number of at most 28 fractional digits (rounded half to even), and the
// result truncated toward zero. Stored sizes were computed this way, so the last pixel of
// a scaled side matches them exactly (2/3 then 2 / 0.666...67 gives 2, not 3).
class DecimalScaling
{
public:
    // targetHeight / (height / width), truncated.
    static quint64 WidthForHeight(quint32 targetHeight, quint32 width, quint32 height);
    // targetWidth * (height / width), truncated.
    static quint64 HeightForWidth(quint32 targetWidth, quint32 width, quint32 height);
};

} // namespace Quillbeck::Framework::Graphics
