#include "Framework/Graphics/ImageCodec.h"

#include "Framework/Utils/Exceptions.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>
#include <cmath>
#include <ctime>

namespace Quillbeck::Framework::Graphics {

using Utils::ArgumentException;
using Utils::FormatException;

namespace {

bool Rotates(QImageIOHandler::Transformations transformation)
{
    return transformation.testFlag(QImageIOHandler::TransformationRotate90);
}

std::string Describe(const QImageReader& reader)
{
    const QString why = reader.errorString();
    return ("The image can't be decoded: " + (why.isEmpty() ? QStringLiteral("unknown error") : why)).toStdString();
}

// libjpeg fills a cut-off scan with grey and reports success. A complete file has its
// end-of-image marker after the last start-of-scan; an embedded EXIF thumbnail carries its
// own markers, but they all come before the main image's scans.
bool IsTruncatedJpeg(const QByteArray& data)
{
    if (data.size() < 4 || uchar(data[0]) != 0xFF || uchar(data[1]) != 0xD8)
        return false;
    const qsizetype lastEnd = data.lastIndexOf(QByteArrayView("\xFF\xD9", 2));
    return lastEnd < 0 || data.indexOf(QByteArrayView("\xFF\xDA", 2), lastEnd) >= 0;
}

struct OpenReader
{
    QByteArray data; // keeps the bytes alive for the buffer
    QBuffer buffer;
    QImageReader reader;

    explicit OpenReader(const QByteArray& bytes) : data(bytes), buffer(&data)
    {
        if (data.isEmpty())
            throw ArgumentException("The image data is empty");
        buffer.open(QIODevice::ReadOnly);
        // A JPEG goes straight to its handler instead of being offered to every plugin.
        if (data.startsWith(QByteArrayView("\xFF\xD8\xFF", 3)))
            reader.setFormat(QByteArrayLiteral("jpeg"));
        reader.setDevice(&buffer);
        reader.setAutoTransform(true);
    }

    // From the header; empty when the format's reader can't tell without decoding.
    QSize StoredSize()
    {
        const QSize size = reader.size();
        if (!size.isValid() || size.isEmpty()) {
            if (!reader.canRead())
                throw FormatException(Describe(reader));
            return {};
        }
        return size;
    }

    QImage Read()
    {
        QImage image;
        ReadInto(image);
        return ImageCodec::ToPixelFormat(std::move(image));
    }

    // As the reader gives it; a handler writes into `image`'s own pixels when it has the
    // size and format already.
    void ReadInto(QImage& image)
    {
        if (!reader.read(&image) || image.isNull())
            throw FormatException(Describe(reader));
        if (IsTruncatedJpeg(data))
            throw FormatException("The image can't be decoded: the JPEG data is truncated");
    }
};

} // namespace

QSize ImageCodec::ReadSize(const QByteArray& data)
{
    OpenReader open(data);
    const QSize stored = open.StoredSize();
    if (stored.isEmpty())
        return open.Read().size();
    return Rotates(open.reader.transformation()) ? stored.transposed() : stored;
}

QImage ImageCodec::Decode(const QByteArray& data)
{
    OpenReader open(data);
    return open.Read();
}

namespace {

using Clock = ImageCodec::ThreadCpuClock;

// libjpeg's scale M/8 (M from 1 to 8) that Qt's JPEG handler picks for a scaled read.
int JpegScaleEighths(QSize stored, QSize asked)
{
    const double f = std::min(double(stored.width()) / asked.width(), double(stored.height()) / asked.height());
    return std::clamp(int(std::ceil(8 / f)), 1, 8);
}

// The size the JPEG handler decodes at before it scales to `target`, when asking for that
// size itself decodes the same way: the caller may then scale the rest of the way as the
// handler would have. Nothing when that does not hold (the caller reads in one step).
std::optional<QSize> JpegDecodeSize(QSize stored, QSize target)
{
    const int eighths = JpegScaleEighths(stored, target);
    const QSize decoded((stored.width() * eighths + 7) / 8, (stored.height() * eighths + 7) / 8);
    if (decoded == stored)
        return eighths == 8 ? std::optional<QSize>(decoded) : std::nullopt;
    if (JpegScaleEighths(stored, decoded) != eighths)
        return std::nullopt;
    return decoded;
}

struct Timing
{
    ImageCodec::PixelScratch* scratch = nullptr;
    ImageCodec::StageTimes* times = nullptr;
};

void Add(std::chrono::nanoseconds* to, Clock::time_point since)
{
    if (to)
        *to += Clock::now() - since;
}

// An image of that size and format whose pixels are the scratch memory (a handler decodes
// into an image it is given when the size and format match), with metadata of its own.
QImage OverScratch(ImageCodec::PixelScratch* scratch, QSize size, QImage::Format format)
{
    if (!scratch || (format != QImage::Format_RGB32 && format != QImage::Format_Grayscale8))
        return {};
    const int depth = format == QImage::Format_RGB32 ? 32 : 8;
    const qsizetype bytesPerLine = ((qsizetype(size.width()) * depth + 31) / 32) * 4;
    const size_t words = size_t(bytesPerLine / 4) * size_t(size.height());
    if (scratch->size() < words)
        scratch->resize(words);
    return QImage(reinterpret_cast<uchar*>(scratch->data()), size.width(), size.height(), bytesPerLine, format);
}

QImage ReadScaled(OpenReader& open, QSize stored, bool rotates, QSize target, const Timing& timing = {})
{
    if (target.isEmpty())
        throw ArgumentException("The target size is empty");
    // The reader scales before it turns the picture upright.
    const QSize storedTarget = rotates ? target.transposed() : target;
    // The handler decodes at a reduced scale and then scales smoothly; done here in two
    // steps, so that the decoded picture can live in the scratch image and each step is
    // timed. Only where the steps cannot differ from the handler's: a JPEG shown as stored.
    const std::optional<QSize> decodeSize =
        timing.times && !stored.isEmpty() && open.reader.format() == "jpeg"
                && open.reader.transformation() == QImageIOHandler::TransformationNone
            ? JpegDecodeSize(stored, storedTarget)
            : std::nullopt;
    if (decodeSize) {
        if (*decodeSize != stored)
            open.reader.setScaledSize(*decodeSize);
        const Clock::time_point decodeStart = Clock::now();
        QImage decoded = OverScratch(timing.scratch, *decodeSize, open.reader.imageFormat());
        open.ReadInto(decoded);
        Add(&timing.times->decode, decodeStart);
        const Clock::time_point scaleStart = Clock::now();
        // A copy when no scaling is left, so that the result never shares the scratch memory.
        QImage image = decoded.size() == target ? decoded.copy()
                                                : decoded.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // What the handler gives the picture it scaled: the decoded one's resolution, profile and texts.
        image.setDotsPerMeterX(decoded.dotsPerMeterX());
        image.setDotsPerMeterY(decoded.dotsPerMeterY());
        image.setColorSpace(decoded.colorSpace());
        for (const QString& key : decoded.textKeys())
            image.setText(key, decoded.text(key));
        image = ImageCodec::ToPixelFormat(std::move(image));
        Add(&timing.times->scale, scaleStart);
        return image;
    }
    const Clock::time_point start = Clock::now();
    if (!stored.isEmpty() && storedTarget != stored)
        open.reader.setScaledSize(storedTarget);
    QImage image = open.Read();
    if (image.size() != target) // a format whose reader ignores the scaled size
        image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (timing.times)
        Add(&timing.times->decode, start);
    return image;
}

std::optional<QImage> Fitted(const QByteArray& data, const std::function<std::optional<QSize>(QSize)>& fit,
                             const Timing& timing)
{
    OpenReader open(data);
    const QSize stored = open.StoredSize();
    if (stored.isEmpty()) {
        // Only the pixels tell the size.
        const Clock::time_point start = Clock::now();
        QImage image = open.Read();
        const std::optional<QSize> target = fit(image.size());
        if (!target)
            return std::nullopt;
        if (target->isEmpty())
            throw ArgumentException("The target size is empty");
        if (image.size() != *target)
            image = image.scaled(*target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (timing.times)
            Add(&timing.times->decode, start);
        return image;
    }
    const bool rotates = Rotates(open.reader.transformation());
    const std::optional<QSize> target = fit(rotates ? stored.transposed() : stored);
    if (!target)
        return std::nullopt;
    return ReadScaled(open, stored, rotates, *target, timing);
}

} // namespace

QImage ImageCodec::DecodeScaled(const QByteArray& data, QSize target)
{
    if (target.isEmpty())
        throw ArgumentException("The target size is empty");
    OpenReader open(data);
    const QSize stored = open.StoredSize();
    return ReadScaled(open, stored, Rotates(open.reader.transformation()), target);
}

std::optional<QImage> ImageCodec::DecodeFitted(const QByteArray& data,
                                               const std::function<std::optional<QSize>(QSize)>& fit)
{
    return Fitted(data, fit, {});
}

std::optional<QImage> ImageCodec::DecodeFitted(const QByteArray& data,
                                               const std::function<std::optional<QSize>(QSize)>& fit,
                                               PixelScratch& scratch, StageTimes& times)
{
    return Fitted(data, fit, Timing{&scratch, &times});
}

QByteArray ImageCodec::EncodeJpeg(const QImage& image, int quality)
{
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        throw ArgumentException("The image has no pixels to encode");
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    if (!writer.write(image))
        throw FormatException(("The image can't be encoded as JPEG: " + writer.errorString()).toStdString());
    return out;
}

ImageCodec::ThreadCpuClock::time_point ImageCodec::ThreadCpuClock::now() noexcept
{
    timespec spec{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &spec);
    return time_point(duration(qint64(spec.tv_sec) * 1000000000 + spec.tv_nsec));
}

bool ImageCodec::IsWebP(const QByteArray& data)
{
    return data.size() > 12 && data[8] == 'W' && data[9] == 'E' && data[10] == 'B' && data[11] == 'P';
}

bool ImageCodec::HasPixelFormat(const QImage& image)
{
    return image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32;
}

QImage ImageCodec::ToPixelFormat(QImage image)
{
    if (HasPixelFormat(image))
        return image;
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}

} // namespace Quillbeck::Framework::Graphics
