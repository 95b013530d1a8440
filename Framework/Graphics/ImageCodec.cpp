#include "Framework/Graphics/ImageCodec.h"

#include "Framework/Utils/Exceptions.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>
#include <cmath>
#include <vector>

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
        if (!reader.read(&image) || image.isNull())
            throw FormatException(Describe(reader));
        if (IsTruncatedJpeg(data))
            throw FormatException("The image can't be decoded: the JPEG data is truncated");
        return ImageCodec::ToPixelFormat(std::move(image));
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

// Bilinear resampling of an opaque picture to a size less than half smaller in each
// direction: a fraction of the cost of averaging, and at that ratio as good to the eye.
QImage ScaleDownBilinear(const QImage& source, QSize target)
{
    const int sw = source.width();
    const int sh = source.height();
    const int dw = target.width();
    const int dh = target.height();
    struct Tap
    {
        int at;
        int weight; // of the next sample, out of 256
    };
    const auto taps = [](int from, int to) {
        std::vector<Tap> result(static_cast<size_t>(to));
        for (int i = 0; i < to; ++i) {
            const double position = std::max(0.0, (i + 0.5) * from / to - 0.5);
            const int at = std::min(int(position), from - 1);
            const int weight = at + 1 < from ? int((position - at) * 256 + 0.5) : 0;
            result[size_t(i)] = {at, weight};
        }
        return result;
    };
    const std::vector<Tap> xs = taps(sw, dw);
    const std::vector<Tap> ys = taps(sh, dh);
    QImage out(target, QImage::Format_RGB32);
    out.setDotsPerMeterX(source.dotsPerMeterX());
    out.setDotsPerMeterY(source.dotsPerMeterY());
    for (int y = 0; y < dh; ++y) {
        const Tap ty = ys[size_t(y)];
        const auto* top = reinterpret_cast<const QRgb*>(source.constScanLine(ty.at));
        const auto* bottom = reinterpret_cast<const QRgb*>(source.constScanLine(std::min(ty.at + 1, sh - 1)));
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < dw; ++x) {
            const Tap tx = xs[size_t(x)];
            const int next = std::min(tx.at + 1, sw - 1);
            const auto mix = [&](int shift) {
                const int a = int(top[tx.at] >> shift) & 0xFF;
                const int b = int(top[next] >> shift) & 0xFF;
                const int c = int(bottom[tx.at] >> shift) & 0xFF;
                const int d = int(bottom[next] >> shift) & 0xFF;
                const int upper = a * (256 - tx.weight) + b * tx.weight;
                const int lower = c * (256 - tx.weight) + d * tx.weight;
                return uint((upper * (256 - ty.weight) + lower * ty.weight + 32768) >> 16);
            };
            line[x] = 0xFF000000u | (mix(16) << 16) | (mix(8) << 8) | mix(0);
        }
    }
    return out;
}

// The size libjpeg decodes at for `target` (its scale M/8, chosen as Qt's reader chooses
// it), when that size is exact and bilinear resampling can take it the rest of the way.
std::optional<QSize> ReducedJpegSize(QSize stored, QSize target)
{
    const double f = std::min(double(stored.width()) / target.width(), double(stored.height()) / target.height());
    const int m = std::clamp(int(std::ceil(8.0 / f)), 1, 8);
    if (m == 8 || (stored.width() * m) % 8 != 0 || (stored.height() * m) % 8 != 0)
        return std::nullopt;
    const QSize reduced(stored.width() * m / 8, stored.height() * m / 8);
    if (reduced.width() < target.width() || reduced.height() < target.height()
        || reduced.width() >= 2 * target.width() || reduced.height() >= 2 * target.height())
        return std::nullopt;
    return reduced;
}

QImage ReadScaled(OpenReader& open, QSize stored, bool rotates, QSize target)
{
    if (target.isEmpty())
        throw ArgumentException("The target size is empty");
    // A JPEG decoded at libjpeg's reduced scale needs only a short last step; the reader's
    // own last step averages, which costs about as much again as everything but the
    // entropy decoding.
    if (!rotates && !stored.isEmpty() && open.reader.format() == "jpeg") {
        if (const std::optional<QSize> reduced = ReducedJpegSize(stored, target)) {
            open.reader.setScaledSize(*reduced);
            QImage image = open.Read();
            if (image.size() == *reduced && image.format() == QImage::Format_RGB32)
                return reduced == target ? image : ScaleDownBilinear(image, target);
            return image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
    }
    // The reader scales before it turns the picture upright.
    const QSize storedTarget = rotates ? target.transposed() : target;
    if (!stored.isEmpty() && storedTarget != stored)
        open.reader.setScaledSize(storedTarget);
    QImage image = open.Read();
    if (image.size() != target) // a format whose reader ignores the scaled size
        image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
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
    OpenReader open(data);
    const QSize stored = open.StoredSize();
    if (stored.isEmpty()) {
        // Only the pixels tell the size.
        QImage image = open.Read();
        const std::optional<QSize> target = fit(image.size());
        if (!target)
            return std::nullopt;
        if (target->isEmpty())
            throw ArgumentException("The target size is empty");
        if (image.size() != *target)
            image = image.scaled(*target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        return image;
    }
    const bool rotates = Rotates(open.reader.transformation());
    const std::optional<QSize> target = fit(rotates ? stored.transposed() : stored);
    if (!target)
        return std::nullopt;
    return ReadScaled(open, stored, rotates, *target);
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
