#pragma once
#include <QByteArray>
#include <QString>

#include <functional>

namespace Quillbeck::Vellix::Model::Storage {

// Replaces a file of the local data folder as a whole: the bytes go to "_" + a new GUID in
// the same folder, are flushed to disk, and the temporary file is renamed over the real one.
// A failure leaves the previous file as it was (and the temporary file beside it). Blocking.
class AtomicFileWriter
{
public:
    // `build` runs after the temporary file exists; if it throws, the file stays empty.
    static void Replace(const QString& folder, const QString& fileName, const std::function<QByteArray()>& build);
    // Renames an unreadable file out of the way ("_settings.xml" -> "_settings.unreadable-
    // <time>.xml") so that it is kept; returns the new path, or empty when that failed.
    static QString MoveAside(const QString& path);
};

} // namespace Quillbeck::Vellix::Model::Storage
