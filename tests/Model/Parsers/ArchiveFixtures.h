/*
 * Turns a list of entries into the bytes of a whole archive in memory, and on request puts those
 * bytes in a file. The chosen kind decides the road: the two RAR kinds are assembled block by
 * block from small integer and checksum helpers, while the others go through libarchive with a
 * callback that appends to the result. Page pictures are drawn from a seed, so a test can build
 * the same page again and compare it. The functions share no state between calls, and a failed
 * encoding, file write or checked libarchive call ends in std::runtime_error.
 */
#pragma once
// Books made on the fly for the parser tests, fuzz seeds and benchmarks: archives written
// with libarchive's writer, stored RAR 5 archives written from the public format
// description, and pages drawn with QImage.
#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QString>

#include <archive.h>
#include <archive_entry.h>
#include <zlib.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace VellixFixtures {

// The `directory` flag alone makes a folder, not a trailing slash in the name; both archive
// writers then ignore `bytes`.
struct Entry
{
    QString name;
    QByteArray bytes;
    bool directory = false;
};

enum class Kind { ZipStore, ZipDeflate, SevenZip, Tar, TarGz, Rar5Store, Rar5StoreSolidFlag };

// The tests build file names and parameterized test names from these strings, so two kinds must
// not share one.
inline const char* KindName(Kind kind)
{
    switch (kind) {
    case Kind::ZipStore: return "cbz-store";
    case Kind::ZipDeflate: return "cbz-deflate";
    case Kind::SevenZip: return "cb7";
    case Kind::Tar: return "cbt";
    case Kind::TarGz: return "tar-gz";
    case Kind::Rar5Store: return "rar5-store";
    case Kind::Rar5StoreSolidFlag: return "rar5-store-solid";
    }
    return "?";
}

// A page: a gradient with a label, so that every page encodes differently.
inline QByteArray MakeImage(int width, int height, const char* format = "JPEG", int seed = 0, int quality = 85)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, width, height);
    // The hue stays below 360 for seeds from 0 up: seed 10 gives 370 % 360 = 10 here and 550 % 360
    // = 190 at the far corner.
    gradient.setColorAt(0, QColor::fromHsv((seed * 37) % 360, 120, 240));
    gradient.setColorAt(1, QColor::fromHsv((seed * 37 + 180) % 360, 200, 90));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::black);
    // The step is never under 4 pixels: height 96 gives 96 / 40 = 2, raised to 4, so 24 lines;
    // height 400 gives a step of 10.
    for (int y = 0; y < height; y += std::max(4, height / 40))
        painter.drawLine(0, y, width, (y * 7 + seed * 13) % std::max(1, height));
    painter.drawText(image.rect(), Qt::AlignCenter, QString::number(seed));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    if (!writer.write(image))
        throw std::runtime_error("cannot encode a test page");
    return bytes;
}

// Creates missing parent folders and replaces an existing file, which lets a test swap a book
// under an open parser. A short write throws as well.
inline void WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

namespace Detail {

inline void Check(struct archive* a, int rc, const char* what)
{
    // libarchive's codes fall with severity, so a warning passes and only failed or fatal results
    // throw.
    if (rc < ARCHIVE_WARN)
        throw std::runtime_error(std::string(what) + ": " + (archive_error_string(a) ? archive_error_string(a) : "?"));
}

// Seven bits per byte, lowest first, with the top bit set while more follow: 300 becomes AC 02.
// The loop tests at the end so that 0 still yields one byte.
inline void AppendVint(QByteArray& out, quint64 value)
{
    do {
        quint8 byte = value & 0x7F;
        value >>= 7;
        if (value)
            byte |= 0x80;
        out.append(char(byte));
    } while (value);
}

// Shifting fixes the order to little-endian on any host: 0x11223344 is written as 44 33 22 11.
inline void AppendU32(QByteArray& out, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

// CRC32 of the header size and body, then both.
inline QByteArray Rar5Block(const QByteArray& body)
{
    QByteArray sized;
    AppendVint(sized, quint64(body.size()));
    sized += body;
    QByteArray block;
    AppendU32(block, quint32(crc32(0, reinterpret_cast<const Bytef*>(sized.constData()), uInt(sized.size()))));
    return block + sized;
}

} // namespace Detail

// RAR 5 with stored entries: signature, main header, one file header and its bytes per
// entry, end of archive. `solidFlag` sets the archive's solid flag (stored data needs no
// window, so the archive still reads).
inline QByteArray MakeRar5Stored(const std::vector<Entry>& entries, bool solidFlag = false)
{
    using namespace Detail;
    // The length is given because the signature ends in a zero byte, which a plain C string would
    // lose.
    QByteArray out("Rar!\x1a\x07\x01\x00", 8);
    QByteArray main;
    AppendVint(main, 1); // main archive header
    AppendVint(main, 0); // header flags
    AppendVint(main, solidFlag ? 0x4 : 0x0);
    out += Rar5Block(main);
    for (const Entry& entry : entries) {
        const QByteArray name = entry.name.toUtf8();
        QByteArray file;
        AppendVint(file, 2);                          // file header
        AppendVint(file, 0x2); // data area present (empty for a folder)
        // Packed size here, unpacked size two lines on; they are equal because the data is stored.
        // The reader takes the fields by position, so their order must stay.
        AppendVint(file, entry.directory ? 0 : quint64(entry.bytes.size()));
        AppendVint(file, entry.directory ? 0x1 : 0x4); // directory / data CRC32 present
        AppendVint(file, entry.directory ? 0 : quint64(entry.bytes.size()));
        AppendVint(file, entry.directory ? 0x10 : 0x20); // Windows attributes
        // This field may exist only when flag 0x4 was written above; otherwise a reader would take
        // its bytes for the next field.
        if (!entry.directory)
            AppendU32(file, quint32(crc32(0, reinterpret_cast<const Bytef*>(entry.bytes.constData()),
                                          uInt(entry.bytes.size()))));
        AppendVint(file, 0); // version 0, not solid, stored, smallest dictionary
        AppendVint(file, 0); // host OS: Windows
        AppendVint(file, quint64(name.size()));
        file += name;
        // The data follows the block and is counted by neither the header's size nor its CRC.
        out += Rar5Block(file);
        if (!entry.directory)
            out += entry.bytes;
    }
    QByteArray end;
    AppendVint(end, 5); // end of archive
    AppendVint(end, 0);
    AppendVint(end, 0);
    out += Rar5Block(end);
    return out;
}

// An archive of the entries, in the order given. `passphrase` encrypts a ZIP (ZipCrypto).
inline QByteArray MakeArchive(Kind kind, const std::vector<Entry>& entries, const char* passphrase = nullptr)
{
    // libarchive has no RAR writer. Leaving before the handle is made means there is nothing to
    // free; a passphrase has no effect on these kinds.
    if (kind == Kind::Rar5Store || kind == Kind::Rar5StoreSolidFlag)
        return MakeRar5Stored(entries, kind == Kind::Rar5StoreSolidFlag);
    struct archive* a = archive_write_new();
    switch (kind) {
    case Kind::ZipStore:
        archive_write_set_format_zip(a);
        archive_write_zip_set_compression_store(a);
        break;
    case Kind::ZipDeflate:
        archive_write_set_format_zip(a);
        archive_write_set_format_option(a, "zip", "compression", "deflate");
        break;
    case Kind::SevenZip:
        archive_write_set_format_7zip(a);
        break;
    case Kind::Tar:
        archive_write_set_format_pax_restricted(a);
        break;
    case Kind::TarGz:
        // The gzip filter wraps the whole TAR stream, so reaching a later entry means
        // decompressing everything before it.
        archive_write_set_format_pax_restricted(a);
        archive_write_add_filter_gzip(a);
        break;
    default:
        break;
    }
    if (passphrase) {
        Detail::Check(a, archive_write_set_format_option(a, "zip", "encryption", "zipcrypt"), "encryption");
        Detail::Check(a, archive_write_set_passphrase(a, passphrase), "passphrase");
    }
    QByteArray out;
    // Without this, libarchive pads the last block to full block size when it writes through a
    // callback.
    archive_write_set_bytes_in_last_block(a, 1);
    // It captures nothing, so it converts to the C function pointer libarchive wants; `out`
    // arrives as `data`. Returning the full length reports that every byte was taken.
    const auto write = [](struct archive*, void* data, const void* bytes, size_t length) -> la_ssize_t {
        static_cast<QByteArray*>(data)->append(static_cast<const char*>(bytes), qsizetype(length));
        return la_ssize_t(length);
    };
    Detail::Check(a, archive_write_open(a, &out, nullptr, write, nullptr), "open");
    for (const Entry& e : entries) {
        struct archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname_utf8(entry, e.name.toUtf8().constData());
        archive_entry_set_filetype(entry, e.directory ? AE_IFDIR : AE_IFREG);
        archive_entry_set_perm(entry, e.directory ? 0755 : 0644);
        archive_entry_set_size(entry, e.directory ? 0 : e.bytes.size());
        // A fixed time keeps the clock out of the entry headers.
        archive_entry_set_mtime(entry, 1700000000, 0);
        Detail::Check(a, archive_write_header(a, entry), "header");
        if (!e.directory && !e.bytes.isEmpty())
            archive_write_data(a, e.bytes.constData(), size_t(e.bytes.size()));
        archive_entry_free(entry);
    }
    // Closing still writes through the callback, such as the ZIP central directory, so `out` is
    // complete only after it.
    Detail::Check(a, archive_write_close(a), "close");
    archive_write_free(a);
    return out;
}

// Returns the path so that a call can be nested where a book's path is expected.
inline QString WriteArchive(const QString& path, Kind kind, const std::vector<Entry>& entries)
{
    WriteFile(path, MakeArchive(kind, entries));
    return path;
}

// `count` pages named page1.jpg ... in archive order.
inline std::vector<Entry> ComicPages(int count, int width = 64, int height = 96)
{
    std::vector<Entry> entries;
    // The number is also the picture's seed, and page n sits at index n - 1: page10.jpg is at(9).
    for (int i = 1; i <= count; ++i)
        entries.push_back({QStringLiteral("page%1.jpg").arg(i), MakeImage(width, height, "JPEG", i)});
    return entries;
}

} // namespace VellixFixtures
