#pragma once
#include "Model/Storage/Sync/BookSyncItem.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace Quillbeck::Vellix::Model::Storage::Sync {

// The blocking work on the roaming file "_syncedStatuses". Pool only: it takes values and
// touches no model object. Failures throw IOException (FileNotFoundException when the
// folder is missing: it is never created here).
class RoamingStatusFile
{
public:
    static inline const QString FileName = QStringLiteral("_syncedStatuses");

    // The records that read. A missing file is created empty (never one that exists but
    // does not open: that one is another device's data and stays as it is).
    static QList<BookSyncItem> ReadRecords(const QString& path);

    // Merges the queued statuses into the file's and replaces the file as a whole, under a
    // temporary name renamed over it, so a reader sees the old file or the new one. The
    // newest statuses are kept when the text would grow beyond `limitBytes`. Fails without
    // touching the file when it exists but cannot be read. Returns the records written.
    static int Push(const QString& path, const QList<BookSyncItem>& queued, qint64 limitBytes);

    // Replaces the file by an empty one.
    static void Clear(const QString& path);

    // The file's statuses with the queued ones in place of those of the same books, unless
    // the file's is later; of several statuses for one book only the newest stays.
    static QList<BookSyncItem> Merge(const QList<BookSyncItem>& roaming, const QList<BookSyncItem>& queued);
    // The records, oldest first, of the newest items whose text (every record followed by
    // CR LF) stays within `limitBytes` plus the last line break, counted in UTF-8 bytes.
    static QByteArray BuildText(const QList<BookSyncItem>& items, qint64 limitBytes, int* written = nullptr);

    // Writes the bytes under "_" + a new GUID beside the file, flushes them to disk and
    // renames the copy over the file. The temporary file is removed when a step fails.
    static void Replace(const QString& path, const QByteArray& bytes);
};

} // namespace Quillbeck::Vellix::Model::Storage::Sync
