#pragma once
#include "ePubReader/ZipLimits.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

struct zip;

namespace ePubReader {

// A read-only ZIP container over libzip: entry names in directory order, lookups by exact
// name or ignoring case, and whole-entry reads bounded by ZipLimits. Not thread-safe; one
// owner at a time.
class ZipContainer
{
public:
    // Opens the file; an unreadable or malformed archive throws IOException or FormatException.
    static ZipContainer OpenFile(const QString& path, ZipLimits limits = {});
    // Opens an archive held in memory (the bytes are kept for the container's life).
    static ZipContainer OpenBytes(QByteArray data, ZipLimits limits = {});

    ZipContainer(ZipContainer&& other) noexcept;
    ZipContainer& operator=(ZipContainer&& other) noexcept;
    ZipContainer(const ZipContainer&) = delete;
    ZipContainer& operator=(const ZipContainer&) = delete;
    ~ZipContainer();

    // Entry names in directory order.
    const QStringList& EntryNames() const { return _names; }
    // The first entry (directory order) with exactly this name.
    std::optional<qsizetype> FindExact(const QString& name) const;
    // The first entry (directory order) whose name equals this one ignoring case.
    std::optional<qsizetype> FindIgnoreCase(const QString& name) const;
    // Exact match first, then ignoring case.
    std::optional<qsizetype> Find(const QString& name) const;

    // The inflated bytes of one entry. Fails when the entry is damaged or breaks the limits;
    // `maxBytes` (when not 0) lowers the entry limit for this read.
    QByteArray Read(qsizetype index, std::uint64_t maxBytes = 0);

    void Close();
    bool IsOpen() const { return _zip != nullptr; }

private:
    ZipContainer(zip* archive, QByteArray data, ZipLimits limits);
    void BuildIndex();

    zip* _zip = nullptr;
    QByteArray _data;
    ZipLimits _limits;
    std::uint64_t _bytesRead = 0;
    QStringList _names;
    QHash<QString, qsizetype> _exact;
    QHash<QString, qsizetype> _folded;
};

} // namespace ePubReader
