#pragma once
#include <QString>
#include <qcoro/qcorotask.h>

namespace Quillbeck::Framework::Utils {

// Whole-file text reads and writes, done on the pool.
class StorageFileExtensions
{
public:
    // Replaces the file's content by `content` as UTF-8 without byte-order mark (creating the
    // file when needed; a longer old content leaves no tail).
    static QCoro::Task<void> WriteAllTextAsync(QString storageFile, QString content);
    // The whole file as text: UTF-8 unless a byte-order mark says UTF-16 or UTF-32.
    static QCoro::Task<QString> ReadAllTextAsync(QString storageFile);

    static void WriteAllText(const QString& storageFile, const QString& content);
    static QString ReadAllText(const QString& storageFile);
};

} // namespace Quillbeck::Framework::Utils
