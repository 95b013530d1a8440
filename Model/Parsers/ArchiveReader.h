#pragma once
#include <QByteArray>
#include <QString>

#include <functional>

struct archive;
struct archive_entry;

namespace Quillbeck::Vellix::Model::Parsers {

// A blocking, forward-only reader over one archive file (libarchive behind a seekable file
// callback), for pool work only; one caller at a time. Entry names come out the same
// whatever the caller's locale: each call that reaches libarchive switches the calling
// thread to UTF-8 and gives it its own locale back before it returns, so the reader may be
// built, used and destroyed on different pool threads. Names that are not UTF-8 are read as
// code page 437, as old ZIP tools wrote them. Failures: FileNotFoundException and kin for the file, FormatException for
// content the reader cannot read.
class ArchiveReader
{
public:
    // Recognises the format from the content, or accepts only `formatCode` (as FormatCode()
    // gave it for the same file) when it is not 0.
    explicit ArchiveReader(const QString& path, int formatCode = 0);
    ~ArchiveReader();
    ArchiveReader(const ArchiveReader&) = delete;
    ArchiveReader& operator=(const ArchiveReader&) = delete;

    // Moves to the next entry, skipping what is left of the current one; false at the end.
    bool NextEntry();
    // 0-based position of the current entry in the archive's own order.
    int EntryIndex() const { return _index; }
    QString EntryName() const { return _name; }
    // A regular file with content of its own (no folder, link or hard link).
    bool EntryIsFile() const;
    bool EntryIsEncrypted() const;

    // The current entry's decompressed bytes; FormatException when they pass `maxBytes`.
    // The size a header declares is only a hint: the buffer grows with the bytes that come.
    QByteArray ReadEntry(qint64 maxBytes);
    // The same written into `bytes`, whose memory is reused when it is large enough (a loop
    // keeps one buffer for all its pages); returns the length. What `bytes` held is lost,
    // also after a failure.
    qint64 ReadEntryInto(QByteArray& bytes, qint64 maxBytes);
    // Decompresses the current entry chunk by chunk; returns the byte count. FormatException
    // past `maxBytes`.
    qint64 ReadEntry(qint64 maxBytes, const std::function<void(const char*, qint64)>& sink);

    // How much one read of the file asks for (512 bytes to 64 KiB, 64 KiB at first). A walk
    // over the headers of a seekable archive reads a few bytes at each header; small reads
    // there save copying what the next seek throws away.
    void SetReadSize(qint64 bytes);

    // The format recognised (libarchive's code), valid after the first NextEntry.
    int FormatCode() const;
    // Whether an entry can only be reached by decompressing what lies before it: solid RAR
    // (from the archive headers), 7z, and anything behind a compression filter.
    bool IsSolid() const;
    bool IsZip() const;

    // Reads the solid flag of a RAR 4 or RAR 5 file from its main header.
    static bool RarHeaderSaysSolid(const QByteArray& head);

private:
    [[noreturn]] void Fail(const char* what) const;
    void Close();

    QString _path;
    int _fd = -1;
    struct archive* _archive = nullptr;
    struct archive_entry* _entry = nullptr;
    QString _name;
    int _index = -1;
    QByteArray _buffer;
    qint64 _readSize = 0;
    QByteArray _scratch;
    friend struct ArchiveCallbacks;
};

// Call once at process start, before any thread starts: makes the character type of the
// process UTF-8 (keeping the user's locale when it already is), so that libraries converting
// file names (libarchive's RAR Unicode names) work under the C locale of CI and services.
void InitializeUtf8Locale();

// Code page 437 as written by old ZIP tools; bytes below 0x80 are ASCII.
QString DecodeCp437(const QByteArray& bytes);
// UTF-8 when the bytes are valid UTF-8, otherwise code page 437.
QString DecodeEntryName(const QByteArray& bytes);

} // namespace Quillbeck::Vellix::Model::Parsers
