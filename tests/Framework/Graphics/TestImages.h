#pragma once
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QTransform>

// Small picture fixtures for the image tests: pages drawn with QImage, encoded in memory.
namespace TestImages {

inline QByteArray Encode(const QImage& image, const char* format, int quality = 95)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    if (!writer.write(image))
        qFatal("can't encode the fixture as %s", format);
    return out;
}

inline QImage Decode(const QByteArray& data)
{
    QImage image;
    image.loadFromData(data);
    return image;
}

// A page of one colour with a filled rectangle of another.
inline QImage Page(QSize size, QRect content, QColor background = Qt::white, QColor ink = Qt::black)
{
    QImage page(size, QImage::Format_RGB32);
    page.fill(background);
    QPainter painter(&page);
    painter.fillRect(content, ink);
    return page;
}

// Upper half `top`, lower half `bottom`: shows which way up a picture came out.
inline QImage TwoBands(QSize size, QColor top, QColor bottom)
{
    return Page(size, QRect(0, size.height() / 2, size.width(), size.height() - size.height() / 2), top, bottom);
}

// A JPEG whose pixels are stored turned, with the EXIF orientation that shows `upright`:
// 6 means "turn the stored picture 90 degrees clockwise to show it".
inline QByteArray JpegWithOrientation(const QImage& upright, quint16 orientation)
{
    QImage stored = upright;
    if (orientation == 6)
        stored = upright.transformed(QTransform().rotate(-90));
    else if (orientation == 8)
        stored = upright.transformed(QTransform().rotate(90));
    else if (orientation == 3)
        stored = upright.transformed(QTransform().rotate(180));
    const QByteArray jpeg = Encode(stored, "jpeg");
    // APP1 "Exif": big-endian TIFF header and one IFD holding only the orientation (0x0112).
    QByteArray app1 = QByteArray::fromHex("FFE10022" "457869660000" "4D4D002A00000008" "0001"
                                          "011200030000000100000000" "00000000");
    app1[28] = char(orientation >> 8);
    app1[29] = char(orientation & 0xFF);
    return jpeg.left(2) + app1 + jpeg.mid(2);
}

// A palette GIF (Qt writes none). LZW codes stay 9 bits wide: a clear code comes before the
// code table would grow, so every pixel is written as its own literal.
inline QByteArray Gif(const QImage& source)
{
    const QImage image = source.convertToFormat(QImage::Format_Indexed8);
    QByteArray out("GIF89a");
    auto le16 = [&out](int v) {
        out.append(char(v & 0xFF));
        out.append(char((v >> 8) & 0xFF));
    };
    le16(image.width());
    le16(image.height());
    out.append(char(0xF7)).append('\0').append('\0'); // 256-entry global palette
    for (int i = 0; i < 256; ++i) {
        const QRgb c = i < image.colorCount() ? image.color(i) : 0;
        out.append(char(qRed(c))).append(char(qGreen(c))).append(char(qBlue(c)));
    }
    out.append(',');
    le16(0);
    le16(0);
    le16(image.width());
    le16(image.height());
    out.append('\0').append(char(8));
    QByteArray data;
    quint32 bits = 0;
    int used = 0;
    auto code = [&](int c) {
        bits |= quint32(c) << used;
        used += 9;
        while (used >= 8) {
            data.append(char(bits & 0xFF));
            bits >>= 8;
            used -= 8;
        }
    };
    int run = 0;
    code(256);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (run == 200) {
                code(256);
                run = 0;
            }
            code(image.constScanLine(y)[x]);
            ++run;
        }
    }
    code(257);
    if (used > 0)
        data.append(char(bits & 0xFF));
    for (qsizetype at = 0; at < data.size(); at += 255) {
        const QByteArray block = data.mid(at, 255);
        out.append(char(block.size())).append(block);
    }
    out.append('\0').append(';');
    return out;
}

inline QImage Grey(const QImage& image)
{
    return image.convertToFormat(QImage::Format_Grayscale8);
}

inline bool Near(QColor actual, QColor expected, int tolerance = 12)
{
    return std::abs(actual.red() - expected.red()) <= tolerance
        && std::abs(actual.green() - expected.green()) <= tolerance
        && std::abs(actual.blue() - expected.blue()) <= tolerance;
}

} // namespace TestImages
