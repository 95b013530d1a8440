#pragma once
#include <QByteArray>
#include <QImage>
#include <QSize>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace Quillbeck::Framework::Graphics {

// Decoding and JPEG encoding of in-memory images. Every decode applies the EXIF orientation
// once, so sizes and pixels are always those of the upright picture, and hands out pixels in
// a 4-byte format (Format_RGB32, or Format_ARGB32 when the image has alpha): whatever was
// stored (8-bit grey, 16-bit PNG, palette GIF, CMYK JPEG...).
// Failures throw FormatException (unreadable, truncated or unsupported data) or
// ArgumentException (empty input, nothing to encode). Safe on any thread.
class ImageCodec
{
public:
    // What the platform encoder used when no quality was given.
    static constexpr int DefaultJpegQuality = 90;

    // Size of the upright picture from the header alone, without decoding the pixels.
    static QSize ReadSize(const QByteArray& data);

    // Decodes the whole picture.
    static QImage Decode(const QByteArray& data);
    // Decodes at the upright size `target`. A JPEG smaller than its stored size is decoded
    // at a reduced DCT scale first, which costs a fraction of a full decode.
    static QImage DecodeScaled(const QByteArray& data, QSize target);
    // Decodes at the upright size `fit` picks for the upright stored size, with one look at
    // the header; nothing (and no decoding) when `fit` picks none.
    static std::optional<QImage> DecodeFitted(const QByteArray& data,
                                              const std::function<std::optional<QSize>(QSize)>& fit);

    // The calling thread's own CPU time: what a stage costs, whatever else runs on the
    // machine (wall time on a loaded machine is mostly waiting for a core).
    struct ThreadCpuClock
    {
        using duration = std::chrono::nanoseconds;
        using rep = duration::rep;
        using period = duration::period;
        using time_point = std::chrono::time_point<ThreadCpuClock>;
        static constexpr bool is_steady = true;
        static time_point now() noexcept;
    };
    // Where one image job spent its time (ThreadCpuClock), stage by stage.
    struct StageTimes
    {
        std::chrono::nanoseconds decode{0};
        std::chrono::nanoseconds scale{0};
        std::chrono::nanoseconds encode{0};
    };
    // Pixel memory that a loop keeps from one decode to the next; it only grows.
    using PixelScratch = std::vector<quint32>;
    // DecodeFitted for loops over many pages: a JPEG is decoded into `scratch` instead of
    // new memory, and the decode and the scaling the rest of the way are timed apart. The
    // same picture as DecodeFitted; it never refers to `scratch`.
    static std::optional<QImage> DecodeFitted(const QByteArray& data,
                                              const std::function<std::optional<QSize>(QSize)>& fit,
                                              PixelScratch& scratch, StageTimes& times);

    // The image as JPEG, its alpha ignored, its resolution (dots per metre) kept.
    static QByteArray EncodeJpeg(const QImage& image, int quality = DefaultJpegQuality);

    // A RIFF container whose form type is "WEBP" (more than 12 bytes, "WEBP" at offset 8).
    static bool IsWebP(const QByteArray& data);

    // One of the two 4-byte formats the pixel code works on.
    static QImage ToPixelFormat(QImage image);
    static bool HasPixelFormat(const QImage& image);
};

} // namespace Quillbeck::Framework::Graphics
