/*
 * Walks an archive with libarchive, which pulls its input from a file descriptor through three
 * callbacks and gives back headers and decompressed data. The constructor opens the file and
 * registers the formats; NextEntry then makes one entry current, and the queries and both ways of
 * reading work on that entry until the next move. Data comes out as a stream, so an entry's
 * content can be taken once. Errors from libarchive while walking or reading go through Fail,
 * which picks the exception type that callers use to decide whether another reader is worth
 * trying.
 */
#include "Model/Parsers/ArchiveReader.h"

#include "Framework/Utils/Exceptions.h"
#include "Model/Parsers/ArchiveLimits.h"

#include <QFile>
#include <QStringDecoder>

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstring>
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace Quillbeck::Vellix::Model::Parsers {

using namespace Quillbeck::Framework::Utils;

namespace {

constexpr qint64 kReadChunk = 64 * 1024;
// How far into the file a self-extracting RAR may put its signature.
constexpr qint64 kRarSearch = 1024 * 1024;

// Created once, with the first name the system knows, and not freed, since a thread may have it in
// use at any time. Null when none of the names exists; ScopedUtf8Locale then changes nothing.
locale_t Utf8Locale()
{
    static const locale_t locale = [] {
        for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
            if (locale_t l = newlocale(LC_CTYPE_MASK, name, locale_t(nullptr)))
                return l;
        }
        return locale_t(nullptr);
    }();
    return locale;
}

// Switches the calling thread's character type to UTF-8 for one call, and back.
class ScopedUtf8Locale
{
public:
    ScopedUtf8Locale()
    {
        // uselocale returns the locale that was active before, which is not null after a
        // successful switch. A null _previous therefore means there is nothing to give back.
        if (locale_t utf8 = Utf8Locale())
            _previous = uselocale(utf8);
    }
    ~ScopedUtf8Locale()
    {
        if (_previous)
            uselocale(_previous);
    }
    ScopedUtf8Locale(const ScopedUtf8Locale&) = delete;
    ScopedUtf8Locale& operator=(const ScopedUtf8Locale&) = delete;

private:
    locale_t _previous = locale_t(nullptr);
};

// What a declared size may make ReadEntry reserve at once; beyond it the buffer grows.
constexpr qint64 kMaxInitialCapacity = qint64(1) << 20;

bool IsUtf8Codeset()
{
    const char* codeset = nl_langinfo(CODESET);
    return codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

// Indexed by the byte minus 0x80, so byte 0x80 takes element 0 and byte 0xFF element 127. The
// order and the length of 128 must stay as they are.
constexpr char16_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

std::string TooLarge(const QString& name, qint64 maxBytes)
{
    return "the entry \"" + name.toStdString() + "\" is larger than the limit of " + std::to_string(maxBytes)
           + " bytes";
}

// Reads a number stored seven bits per byte, lowest group first, where a set high bit announces
// another byte: 0x85 0x01 gives 5 + (1 << 7) = 133. Returns false when the data ends too early or
// ten bytes all have the high bit set; `at` has moved past the bytes read even then.
bool ReadVint(const QByteArray& head, qsizetype& at, quint64& value)
{
    value = 0;
    for (int shift = 0; shift < 64 && at < head.size(); shift += 7) {
        const auto byte = quint8(head.at(at++));
        value |= quint64(byte & 0x7F) << shift;
        if (!(byte & 0x80))
            return true;
    }
    return false;
}

} // namespace

void InitializeUtf8Locale()
{
    // A process starts in the C locale; this call takes over the character type from the user's
    // environment.
    std::setlocale(LC_CTYPE, "");
    if (IsUtf8Codeset())
        return;
    // When none of these can be set, the character type chosen above stays in force.
    for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
        if (std::setlocale(LC_CTYPE, name))
            return;
    }
}

QString DecodeCp437(const QByteArray& bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        // Plain char may be signed; without the cast, bytes from 0x80 up could turn negative and
        // index before the table.
        const auto b = quint8(c);
        text.append(b < 0x80 ? QChar(b) : QChar(kCp437High[b - 0x80]));
    }
    return text;
}

QString DecodeEntryName(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The error state is known only after the conversion. One invalid sequence sends the whole
    // name to code page 437, so a name is not a mix of both encodings.
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    return DecodeCp437(bytes);
}

// The functions libarchive calls for input. It passes back the reader registered as callback data,
// and friendship gives them access to its descriptor and buffer.
struct ArchiveCallbacks
{
    static la_ssize_t Read(struct archive*, void* data, const void** buffer)
    {
        auto* self = static_cast<ArchiveReader*>(data);
        // A signal can interrupt a read before any byte arrives; that is no error and the read is
        // repeated. A result of 0 tells libarchive that the file has ended.
        for (;;) {
            const ssize_t got = ::read(self->_fd, self->_buffer.data(), size_t(self->_readSize));
            if (got < 0 && errno == EINTR)
                continue;
            *buffer = self->_buffer.constData();
            return got;
        }
    }
    static la_int64_t Seek(struct archive*, void* data, la_int64_t offset, int whence)
    {
        auto* self = static_cast<ArchiveReader*>(data);
        const off_t at = ::lseek(self->_fd, off_t(offset), whence);
        return at < 0 ? ARCHIVE_FATAL : la_int64_t(at);
    }
    static la_int64_t Skip(struct archive*, void* data, la_int64_t request)
    {
        auto* self = static_cast<ArchiveReader*>(data);
        const off_t here = ::lseek(self->_fd, 0, SEEK_CUR);
        struct stat st {};
        if (here < 0 || ::fstat(self->_fd, &st) != 0)
            return 0;
        // lseek would go past the end of the file without complaint, so the step is cut to what is
        // left: at position 900 of 1000 bytes, a request for 300 skips 100. Returning 0 is allowed
        // and makes libarchive read forward instead.
        const la_int64_t step = std::min<la_int64_t>(request, std::max<la_int64_t>(0, st.st_size - here));
        return ::lseek(self->_fd, off_t(step), SEEK_CUR) < 0 ? 0 : step;
    }
};

ArchiveReader::ArchiveReader(const QString& path, int formatCode)
    : _path(path), _buffer(kReadChunk, Qt::Uninitialized), _readSize(kReadChunk)
{
    const ScopedUtf8Locale localeScope;
    const QByteArray native = QFile::encodeName(path);
    _fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (_fd < 0) {
        // Saved at once, because building the text and closing may overwrite errno.
        const int err = errno;
        const std::string text = path.toStdString() + ": " + std::strerror(err);
        // The destructor does not run when a constructor throws, so each failure path here
        // releases what was opened.
        Close();
        if (err == ENOENT || err == ENOTDIR)
            throw FileNotFoundException("book file not found: " + text);
        if (err == EACCES || err == EPERM)
            throw UnauthorizedAccessException("cannot open the book file: " + text);
        throw IOException("cannot open the book file: " + text);
    }
    struct stat st {};
    // Opening a folder for reading succeeds, so it is sorted out here. If fstat itself fails, the
    // zeroed mode is not a folder and the general IOException follows.
    if (::fstat(_fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const bool folder = S_ISDIR(st.st_mode);
        Close();
        if (folder)
            throw ArgumentException("not a file: " + path.toStdString(), "path");
        throw IOException("not a regular file: " + path.toStdString());
    }

    _archive = archive_read_new();
    archive_read_support_filter_gzip(_archive);
    if (formatCode != 0) {
        archive_read_support_format_by_code(_archive, formatCode);
    } else {
        archive_read_support_format_zip(_archive);
        archive_read_support_format_rar(_archive);
        archive_read_support_format_rar5(_archive);
        archive_read_support_format_7zip(_archive);
        archive_read_support_format_tar(_archive);
    }
    archive_read_set_read_callback(_archive, &ArchiveCallbacks::Read);
    archive_read_set_seek_callback(_archive, &ArchiveCallbacks::Seek);
    archive_read_set_skip_callback(_archive, &ArchiveCallbacks::Skip);
    // libarchive keeps this address for as long as the archive is open, so the object must stay
    // where it is.
    archive_read_set_callback_data(_archive, this);
    if (archive_read_open1(_archive) != ARCHIVE_OK) {
        // The text belongs to the archive object and has to be copied before Close frees it.
        const std::string message = archive_error_string(_archive) ? archive_error_string(_archive)
                                                                    : "unrecognised archive";
        Close();
        throw FormatException("cannot read the archive " + path.toStdString() + ": " + message);
    }
}

ArchiveReader::~ArchiveReader()
{
    Close();
}

// Frees the archive before the descriptor it reads through, and resets both so that a second call
// does nothing.
void ArchiveReader::Close()
{
    if (_archive) {
        archive_read_free(_archive);
        _archive = nullptr;
    }
    if (_fd >= 0) {
        ::close(_fd);
        _fd = -1;
    }
}

void ArchiveReader::Fail(const char* what) const
{
    const char* detail = archive_error_string(_archive);
    std::string message = std::string(what) + " in " + _path.toStdString();
    if (detail)
        message += std::string(": ") + detail;
    // Encryption often shows up as damaged data, so it is asked about before the general error is
    // thrown. Negative answers mean that libarchive cannot tell. The type matters: CbzParser tries
    // its ZIP reader after a FormatException, not after a NotSupportedException.
    if (archive_read_has_encrypted_entries(_archive) > 0)
        throw NotSupportedException("the archive is encrypted: " + _path.toStdString());
    throw FormatException(message);
}

bool ArchiveReader::NextEntry()
{
    // Entry names are converted after the thread's locale.
    const ScopedUtf8Locale localeScope;
    // The entry belongs to the archive object and is not freed here; its content is valid until
    // the next header is read.
    const int rc = archive_read_next_header(_archive, &_entry);
    if (rc == ARCHIVE_EOF) {
        _entry = nullptr;
        return false;
    }
    // A warning still leaves a usable entry, so only worse results end the walk.
    if (rc != ARCHIVE_OK && rc != ARCHIVE_WARN) {
        _entry = nullptr;
        Fail("damaged archive headers");
    }
    // Starts at -1, so the first entry gets 0. Folders and links count too, which lets a position
    // noted in one pass find the same entry in another.
    ++_index;
    if (const char* utf8 = archive_entry_pathname_utf8(_entry))
        _name = QString::fromUtf8(utf8);
    else if (const char* raw = archive_entry_pathname(_entry))
        _name = DecodeEntryName(QByteArray(raw));
    else
        _name.clear();
    return true;
}

bool ArchiveReader::EntryIsFile() const
{
    // A hard link can report the regular file type although its content is stored with another
    // entry, and some archives mark a folder only by the trailing slash.
    return _entry && archive_entry_filetype(_entry) == AE_IFREG && !archive_entry_hardlink(_entry)
           && !_name.endsWith(QLatin1Char('/'));
}

bool ArchiveReader::EntryIsEncrypted() const
{
    return _entry && archive_entry_is_encrypted(_entry);
}

qint64 ArchiveReader::ReadEntry(qint64 maxBytes, const std::function<void(const char*, qint64)>& sink)
{
    if (!_entry)
        throw InvalidOperationException("no current archive entry");
    if (EntryIsEncrypted())
        throw NotSupportedException("the archive is encrypted: " + _path.toStdString());
    const ScopedUtf8Locale localeScope;
    // Not _buffer: libarchive may still be reading compressed input from that one.
    if (_scratch.isEmpty())
        _scratch.resize(kReadChunk);
    qint64 total = 0;
    for (;;) {
        const la_ssize_t got = archive_read_data(_archive, _scratch.data(), size_t(_scratch.size()));
        if (got < 0)
            Fail("cannot decompress an entry");
        if (got == 0)
            return total;
        total += got;
        // Checked before the sink sees the chunk. With a limit of 100000 and full chunks of 65536,
        // the second brings the total to 131072 and throws, and the sink has received 65536 bytes.
        // Exactly maxBytes is accepted.
        if (total > maxBytes)
            throw ArchiveLimitException(TooLarge(_name, maxBytes));
        // The next round overwrites this memory, so the sink must copy what it wants to keep.
        sink(_scratch.constData(), got);
    }
}

QByteArray ArchiveReader::ReadEntry(qint64 maxBytes)
{
    QByteArray bytes;
    ReadEntryInto(bytes, maxBytes);
    return bytes;
}

qint64 ArchiveReader::ReadEntryInto(QByteArray& bytes, qint64 maxBytes)
{
    if (!_entry)
        throw InvalidOperationException("no current archive entry");
    if (EntryIsEncrypted())
        throw NotSupportedException("the archive is encrypted: " + _path.toStdString());
    const ScopedUtf8Locale localeScope;
    // A header's word saves regrowing for ordinary pages, never more: the limit counts the
    // bytes that actually come out.
    qint64 capacity = kReadChunk;
    if (archive_entry_size_is_set(_entry)) {
        const qint64 declared = archive_entry_size(_entry);
        // One byte more than declared leaves room to see the end without growing: 5000 declared
        // bytes get 5001. A header claiming 3 GiB still starts with at most 1 MiB.
        capacity = std::clamp<qint64>(declared + 1, 1, std::min(kMaxInitialCapacity, maxBytes + 1));
    }
    // All the memory the buffer has already; new memory only when the hint needs more.
    if (!bytes.isDetached() || bytes.capacity() < capacity)
        bytes = QByteArray(capacity, Qt::Uninitialized);
    else
        bytes.resize(std::min<qint64>(bytes.capacity(), maxBytes + 1));
    // Counts the bytes really read, while bytes.size() is the room available; the two meet only
    // when the buffer is full.
    qint64 length = 0;
    for (;;) {
        if (length == bytes.size()) {
            if (length > maxBytes)
                throw ArchiveLimitException(TooLarge(_name, maxBytes));
            // Doubles the room, but to no more than one byte over the limit. With a limit of
            // 100000, 65536 grows to 100001; if that last byte gets filled too, the check above
            // throws.
            bytes.resize(std::min<qint64>(std::max<qint64>(length * 2, kReadChunk), maxBytes + 1));
        }
        const la_ssize_t got = archive_read_data(_archive, bytes.data() + length, size_t(bytes.size() - length));
        if (got < 0)
            Fail("cannot decompress an entry");
        if (got == 0)
            break;
        length += got;
    }
    // Needed besides the check in the loop: without a declared size the first buffer is 64 KiB,
    // which can exceed a small limit without ever being full.
    if (length > maxBytes)
        throw ArchiveLimitException(TooLarge(_name, maxBytes));
    // Drops the unused tail but keeps the memory, which the next page can use again.
    bytes.truncate(length);
    return length;
}

// Applies from the next file read on. The upper bound is the buffer's size, on which the read
// callback relies to stay inside it.
void ArchiveReader::SetReadSize(qint64 bytes)
{
    // The buffer itself stays: libarchive may still be using what the last read gave it.
    _readSize = std::clamp<qint64>(bytes, 512, _buffer.size());
}

int ArchiveReader::FormatCode() const
{
    return archive_format(_archive);
}

bool ArchiveReader::IsZip() const
{
    // The low bits of the code name variants of a format, so only the base part is compared.
    return (FormatCode() & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_ZIP;
}

bool ArchiveReader::IsSolid() const
{
    const int format = FormatCode() & ARCHIVE_FORMAT_BASE_MASK;
    if (format == ARCHIVE_FORMAT_7ZIP)
        return true;
    // libarchive also lists the plain file source as a filter of type NONE. A gzipped TAR shows
    // gzip and NONE and counts as solid; an uncompressed one shows NONE alone.
    for (int i = 0; i < archive_filter_count(_archive); ++i) {
        if (archive_filter_code(_archive, i) != ARCHIVE_FILTER_NONE)
            return true;
    }
    if (format != ARCHIVE_FORMAT_RAR && format != ARCHIVE_FORMAT_RAR_V5)
        return false;
    QByteArray head(kRarSearch, Qt::Uninitialized);
    // pread leaves the descriptor's position alone; a normal read here would shift the input under
    // libarchive. A failed read ends as an empty head and the answer false.
    const ssize_t got = ::pread(_fd, head.data(), size_t(head.size()), 0);
    head.truncate(std::max<ssize_t>(got, 0));
    return RarHeaderSaysSolid(head);
}

bool ArchiveReader::RarHeaderSaysSolid(const QByteArray& head)
{
    static const QByteArray signature("Rar!\x1a\x07", 6);
    // The signature is searched for, not expected at 0, because a self-extracting file has a
    // program in front. Both RAR generations share these six bytes; the byte after them tells
    // which one it is.
    const qsizetype at = head.indexOf(signature);
    if (at < 0 || at + 7 >= head.size())
        return false;
    qsizetype p = at + 6;
    if (head.at(p) == '\x00') {
        // RAR 1.5-4: marker block, then the main header (CRC 2, type 0x73, flags 2, size 2).
        p += 1;
        if (p + 5 > head.size() || quint8(head.at(p + 2)) != 0x73)
            return false;
        // Low byte first: 0x09 0x01 gives 0x0109, in which bit 0x0008 is set, so the archive is
        // solid.
        const int flags = quint8(head.at(p + 3)) | (quint8(head.at(p + 4)) << 8);
        return (flags & 0x0008) != 0;
    }
    if (head.at(p) != '\x01' || p + 1 >= head.size() || head.at(p + 1) != '\x00')
        return false;
    // RAR 5: CRC32, header size, type 1 (main), header flags, [extra size], [data size],
    // archive flags (0x0004 = solid).
    p += 2 + 4;
    quint64 size = 0, type = 0, flags = 0, skip = 0, archiveFlags = 0;
    if (!ReadVint(head, p, size) || !ReadVint(head, p, type) || type != 1 || !ReadVint(head, p, flags))
        return false;
    // The optional sizes are not used, but they must be read past when their flag is set, or the
    // archive flags would be taken from the wrong byte.
    if ((flags & 0x1) && !ReadVint(head, p, skip))
        return false;
    if ((flags & 0x2) && !ReadVint(head, p, skip))
        return false;
    return ReadVint(head, p, archiveFlags) && (archiveFlags & 0x4) != 0;
}

} // namespace Quillbeck::Vellix::Model::Parsers
