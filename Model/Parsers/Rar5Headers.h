#pragma once
#include <QList>
#include <QString>

#include <optional>

namespace Quillbeck::Vellix::Model::Parsers {

// The file entries of a RAR 5 archive read from its block headers alone, without
// decompressing anything: what a solid archive needs to know its pages at once (the archive
// reader would decompress every entry it walks past). Blocking (pool).
class Rar5Headers
{
public:
    struct Entry
    {
        QString Name;
        bool IsDirectory = false;
        bool IsEncrypted = false;
        bool IsLink = false;
    };

    // The entries in archive order, or nothing when the file is not a plain RAR 5 archive
    // this walk can vouch for (encrypted headers, volumes, anything unexpected): the caller
    // then asks the archive reader. More than `maxEntries` entries also gives nothing.
    static std::optional<QList<Entry>> List(const QString& path, int maxEntries);
};

} // namespace Quillbeck::Vellix::Model::Parsers
