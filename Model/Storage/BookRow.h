#pragma once
#include "Model/Book.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <optional>

namespace Quillbeck::Vellix::Model::Storage {

// A plain copy of a book's stored fields: what crosses to the pool and back. One per row
// of the books table.
struct BookRow
{
    QUuid Id;
    QDateTime DateCreate;
    std::optional<QDateTime> DateLastRead;
    QString FileName;
    QString FriendlyName;
    QString FullPath;
    int32_t CurrentPage = 0;
    int32_t PageCount = 0;
    bool IsMangaSet = false;
    bool IsManga = false;
    double ScrollOffsetX = 0;
    double ScrollOffsetY = 0;
    QString Color;
    QUuid FolderId;
    // The status the book reports (stored or derived); nothing only for a NULL column.
    std::optional<BookStatus> Status;
    BookType Type = BookType::Cbr;
    bool HasThumbnail = false;
    bool HasLargeThumbnail = false;
    bool HasWideThumbnail = false;
    int32_t FailedThumbnailCount = 0;
    bool IsPortrait = false;
    bool IsIsolatedFile = false;
    bool IsRemote = false;
    bool IsDownloading = false;
    bool IsDownloaded = false;
    Model::FolderType FolderType = Model::FolderType::Local;
    bool IsCopiedLocally = false;
    int32_t TotalBytes = 0;
    bool IsFavorite = false;
    bool IsHidden = false;
    bool IsAvailableInKidsCorner = false;
    std::optional<QDateTime> LocalSaveDate;
    std::optional<int32_t> SyncSize;
    // The stored ticks of the three dates, as read (0: none). Written instead of the date's
    // own ticks while they still give that date.
    int64_t DateCreateTicks = 0;
    int64_t DateLastReadTicks = 0;
    int64_t LocalSaveDateTicks = 0;

    static BookRow FromBook(const Book& book);
    // A new book holding these values; the status read is stored explicitly.
    BookPtr ToBook() const;
    // Copies the values into `book` as Book::SetFields does (not IsIsolatedFile, TotalBytes);
    // a NULL status stores the one the values give.
    void ApplyTo(Book& book) const&;
    // The same, handing the texts and dates over instead of sharing them.
    void ApplyTo(Book& book) &&;

private:
    template <typename Row>
    static void Apply(Row&& row, Book& book);
};

} // namespace Quillbeck::Vellix::Model::Storage
