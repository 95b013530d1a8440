#pragma once
#include <QByteArray>
#include <QString>

typedef struct zip zip_t;

namespace Quillbeck::Vellix::Model::Parsers {

// The second ZIP reader (libzip), for ZIP files that the archive reader refuses. Blocking,
// for pool work. Entries by position in the central directory; names are UTF-8, or code
// page 437 converted, as libzip guesses them.
class ZipFallbackReader
{
public:
    // FormatException with libzip's reason when the file is not a readable ZIP.
    explicit ZipFallbackReader(const QString& path);
    ~ZipFallbackReader();
    ZipFallbackReader(const ZipFallbackReader&) = delete;
    ZipFallbackReader& operator=(const ZipFallbackReader&) = delete;

    qint64 EntryCount() const { return _count; }
    QString EntryName(qint64 index) const;
    // The first entry with exactly that name, or -1.
    qint64 FindEntry(const QString& name) const;
    // NotSupportedException for an encrypted entry, ArchiveLimitException past `maxBytes`,
    // FormatException for damaged data.
    QByteArray ReadEntry(qint64 index, qint64 maxBytes) const;

private:
    QString _path;
    zip_t* _zip = nullptr;
    qint64 _count = 0;
};

} // namespace Quillbeck::Vellix::Model::Parsers
