#include "Framework/Graphics/ImageCodec.h"

#include "Framework/Utils/Exceptions.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>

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

QImage ReadScaled(OpenReader& open, QSize stored, bool rotates, QSize target)
{
    if (target.isEmpty())
        throw ArgumentException("The target size is empty");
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
