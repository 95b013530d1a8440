/*
 * Lists the entries of a RAR 5 archive by hopping from block header to block header, never reading
 * the packed data in between. List finds the signature, reads each block's size and header, and
 * steps over the data area to the next block. Cursor decodes the fields in their stored order, and
 * ReadFileHeader turns a file block into an Entry, using HasRecord for encryption and links.
 * Anything unexpected ends the walk with nothing; only an end-of-archive block yields the list.
 */
#include "Model/Parsers/Rar5Headers.h"

#include <QByteArray>
#include <QFile>

namespace Quillbeck::Vellix::Model::Parsers {

namespace {

// RAR 5 block header types and flags (the format's public description).
constexpr quint64 kMainHeader = 1;
constexpr quint64 kFileHeader = 2;
constexpr quint64 kEncryptionHeader = 4;
constexpr quint64 kEndOfArchive = 5;
// Block, archive and file flags are three separate fields, so equal values such as 0x1 for an
// extra area, a volume and a directory do not clash.
constexpr quint64 kHasExtraArea = 0x1;
constexpr quint64 kHasDataArea = 0x2;
constexpr quint64 kSplitBefore = 0x8;
constexpr quint64 kSplitAfter = 0x10;
constexpr quint64 kArchiveIsVolume = 0x1;
constexpr quint64 kFileIsDirectory = 0x1;
constexpr quint64 kFileHasTime = 0x2;
constexpr quint64 kFileHasCrc = 0x4;
constexpr quint64 kExtraEncryption = 0x1;
constexpr quint64 kExtraRedirection = 0x5;
constexpr quint64 kHostWindows = 0;
// A header larger than this is damage, not a header (the format allows 2 MB).
constexpr quint64 kMaxHeaderSize = 2 * 1024 * 1024;
constexpr qint64 kSignatureSearch = 1024 * 1024;

// A reading position over bytes it does not own: the array must outlive the cursor. A failed Skip
// or Take leaves the position alone, while a failed Vint has already consumed bytes.
class Cursor
{
public:
    explicit Cursor(const QByteArray& bytes) : _bytes(bytes) {}
    // Seven value bits per byte, lowest group first; a set high bit means another byte follows.
    // 0x96 0x01 gives 22 + (1 << 7) = 150. Fails when the bytes run out or a tenth byte still asks
    // for more.
    bool Vint(quint64& value)
    {
        value = 0;
        for (int shift = 0; shift < 64 && _at < _bytes.size(); shift += 7) {
            const auto byte = quint8(_bytes.at(_at++));
            value |= quint64(byte & 0x7F) << shift;
            if (!(byte & 0x80))
                return true;
        }
        return false;
    }
    bool Skip(quint64 count)
    {
        // Compared with what is left rather than added to the position, so a huge count cannot
        // overflow.
        if (count > quint64(_bytes.size() - _at))
            return false;
        _at += qsizetype(count);
        return true;
    }
    bool Take(quint64 count, QByteArray& out)
    {
        if (count > quint64(_bytes.size() - _at))
            return false;
        out = _bytes.mid(_at, qsizetype(count));
        _at += qsizetype(count);
        return true;
    }
    qsizetype Position() const { return _at; }

private:
    const QByteArray& _bytes;
    qsizetype _at = 0;
};

// The extra area of a file header: whether it holds a record of this type.
bool HasRecord(const QByteArray& extra, quint64 wanted)
{
    Cursor cursor(extra);
    while (cursor.Position() < extra.size()) {
        quint64 size = 0, type = 0;
        if (!cursor.Vint(size))
            return false;
        const qsizetype start = cursor.Position();
        if (!cursor.Vint(type))
            return false;
        if (type == wanted)
            return true;
        // The record size counts from the type field on, so the type's own bytes are taken off:
        // size 5 with a one-byte type leaves 4 to skip. A size below that would wrap around, hence
        // the check.
        const quint64 used = quint64(cursor.Position() - start);
        if (size < used || !cursor.Skip(size - used))
            return false;
    }
    return false;
}

// The body must stand just behind the common block fields. The header is passed whole because the
// extra area is cut from its end.
std::optional<Rar5Headers::Entry> ReadFileHeader(Cursor& body, quint64 extraSize, const QByteArray& header)
{
    quint64 fileFlags = 0, unpacked = 0, attributes = 0, compression = 0, host = 0, nameLength = 0;
    if (!body.Vint(fileFlags) || !body.Vint(unpacked) || !body.Vint(attributes))
        return std::nullopt;
    // Time and checksum are present only when flagged; leaving one unskipped would shift every
    // later field by four bytes.
    if ((fileFlags & kFileHasTime) && !body.Skip(4))
        return std::nullopt;
    if ((fileFlags & kFileHasCrc) && !body.Skip(4))
        return std::nullopt;
    QByteArray name;
    if (!body.Vint(compression) || !body.Vint(host) || !body.Vint(nameLength) || !body.Take(nameLength, name))
        return std::nullopt;
    Rar5Headers::Entry entry;
    entry.Name = QString::fromUtf8(name);
    // Archives made on Windows may keep its separator.
    if (host == kHostWindows)
        entry.Name.replace(u'\\', u'/');
    entry.IsDirectory = (fileFlags & kFileIsDirectory) != 0;
    if (extraSize > 0) {
        if (extraSize > quint64(header.size()))
            return std::nullopt;
        // The extra area closes the header: with 50 header bytes and an extra size of 12, it is
        // bytes 38 to 49.
        const QByteArray extra = header.right(qsizetype(extraSize));
        entry.IsEncrypted = HasRecord(extra, kExtraEncryption);
        // A link has no content of its own.
        entry.IsLink = HasRecord(extra, kExtraRedirection);
    }
    return entry;
}

} // namespace

std::optional<QList<Rar5Headers::Entry>> Rar5Headers::List(const QString& path, int maxEntries)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    static const QByteArray signature("Rar!\x1a\x07\x01\x00", 8);
    // The signature need not be at offset 0, so data in front of the archive is tolerated within
    // the search range.
    const qsizetype at = file.read(kSignatureSearch).indexOf(signature);
    if (at < 0 || !file.seek(at + signature.size()))
        return std::nullopt;

    QList<Entry> entries;
    for (;;) {
        // CRC32, then the header size, then that many bytes of header.
        QByteArray prefix = file.read(4 + 3);
        // Four CRC bytes and at least one size byte; near the end of the file fewer than seven may
        // come back.
        if (prefix.size() < 5)
            return std::nullopt;
        Cursor sizeCursor(prefix);
        quint64 headerSize = 0;
        if (!sizeCursor.Skip(4) || !sizeCursor.Vint(headerSize) || headerSize == 0 || headerSize > kMaxHeaderSize)
            return std::nullopt;
        // The prefix read may run into the header, so its start is worked out again. For a block
        // at 100, seven bytes read leave the file at 107; a one-byte size puts the cursor at 5,
        // giving 107 - 7 + 5 = 105.
        const qint64 headerStart = file.pos() - prefix.size() + sizeCursor.Position();
        if (!file.seek(headerStart))
            return std::nullopt;
        const QByteArray header = file.read(qint64(headerSize));
        if (quint64(header.size()) != headerSize)
            return std::nullopt;
        Cursor body(header);
        quint64 type = 0, flags = 0, extraSize = 0, dataSize = 0;
        if (!body.Vint(type) || !body.Vint(flags))
            return std::nullopt;
        // The extra size comes before the data size, and each is stored only when its flag is set;
        // otherwise it stays 0.
        if ((flags & kHasExtraArea) && !body.Vint(extraSize))
            return std::nullopt;
        if ((flags & kHasDataArea) && !body.Vint(dataSize))
            return std::nullopt;
        if (flags & (kSplitBefore | kSplitAfter))
            return std::nullopt;

        if (type == kEndOfArchive)
            return entries;
        if (type == kEncryptionHeader)
            return std::nullopt;
        if (type == kMainHeader) {
            quint64 archiveFlags = 0;
            if (!body.Vint(archiveFlags) || (archiveFlags & kArchiveIsVolume))
                return std::nullopt;
        } else if (type == kFileHeader) {
            std::optional<Entry> entry = ReadFileHeader(body, extraSize, header);
            // Tested before appending, so exactly maxEntries entries still pass and one more gives
            // nothing.
            if (!entry || entries.size() >= maxEntries)
                return std::nullopt;
            entries.append(std::move(*entry));
        }
        // Service headers (comments, recovery records) and the data areas are passed over.
        if (dataSize > quint64(file.size()) || !file.seek(headerStart + qint64(headerSize) + qint64(dataSize)))
            return std::nullopt;
        if (file.atEnd())
            return std::nullopt; // no end-of-archive block: cut short
    }
}

} // namespace Quillbeck::Vellix::Model::Parsers
