#pragma once
#include "Model/Book.h"
#include "Model/Storage/Sync/BookSyncItemType.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringView>
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <optional>

namespace Quillbeck::Vellix::Model::Storage::Sync {

// One shared reading status: which book (file name, kind and sync size) stood at which
// page when. Its record in the roaming file is one line:
//     seconds:token:type:name:size CR LF
// seconds: whole seconds since 0001-01-01 00:00 UTC; token: "_" not read, "*" completed,
// "page/count" (page zero-based) in progress; type: "0" file, "1" folder (any other
// record is skipped); size: the sync size, negative for books of 2 to 4 GiB (see
// Book::TruncateSyncSize). The name is everything between the third field and the last
// one, so it may hold ":".
class BookSyncItem
{
public:
    // Seconds from 0001-01-01 to 1970-01-01.
    static constexpr int64_t EpochSeconds = 62135596800LL;
    // 9999-12-31 23:59:59.
    static constexpr int64_t MaxSeconds = 315537897599LL;

    // The book's status now.
    BookSyncItem(const Book& book, int32_t size);
    BookSyncItem(QDateTime syncedAt, BookSyncItemType type, QString name, int32_t size, QString currentPage);
    // From the five fields of a record; FormatException when one does not read.
    BookSyncItem(QStringView syncedAt, QStringView currentPage, QStringView type, QStringView name, QStringView size);

    // In UTC; whole seconds once read from the file.
    QDateTime SyncedAt;
    BookSyncItemType Type = BookSyncItemType::File;
    QString Name;
    int32_t Size = 0;
    QString CurrentPage;

    // The record without its line break.
    QString AsCsv() const;
    int64_t SyncedAtSeconds() const;
    // False for a name that a record cannot hold (empty, or with a line break).
    bool CanBeWritten() const;
    // Same book: same name and same size.
    bool IsEqualTo(const BookSyncItem& other) const;
    // Whether the item is for this book's kind (folder books take folder items).
    bool IsForKindOf(const Book& book) const;

    // One record; nothing when the line does not read.
    static std::optional<BookSyncItem> ParseLine(QStringView line);
    // Every record that reads; the others are skipped.
    static QList<BookSyncItem> ParseText(QStringView text);
    // Reads the roaming file on the pool (at most MaxReadBytes of it).
    static QCoro::Task<QList<BookSyncItem>> Parse(QString filePath);

    // Applies the status to the book and saves it (without queueing it again). An invalid
    // token fails with FormatException and leaves the book as it was; a failed save puts
    // the book's previous state back before the failure goes on.
    static QCoro::Task<void> SynchronizeBook(BookPtr book, BookSyncItem item);

    struct PageToken
    {
        BookStatus Status = BookStatus::NotRead;
        int32_t CurrentPage = 0;
        int32_t PageCount = 0;
    };
    // FormatException unless "_", "*" or "page/count" with 0 <= page < count.
    static PageToken ReadToken(QStringView token);

    static constexpr qint64 MaxReadBytes = 16 * 1024 * 1024;

private:
    static constexpr int _secondsToTicksRatio = 10000000;
};

} // namespace Quillbeck::Vellix::Model::Storage::Sync
