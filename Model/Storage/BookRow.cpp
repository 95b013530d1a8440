/*
 * Copies a book's fields into a plain row and back again, so that storage code can work on values
 * instead of on the live book. Both ways of applying a row share one template, which either copies
 * or moves the texts and dates. A new field has to be added to the snapshot and to the template,
 * or it is lost on one of the two trips.
 */
#include "Model/Storage/BookRow.h"

#include <type_traits>

namespace Quillbeck::Vellix::Model::Storage {

BookRow BookRow::FromBook(const Book& book)
{
    BookRow row;
    row.Id = book.Id;
    row.DateCreate = book.DateCreate;
    row.DateLastRead = book.DateLastRead;
    row.FileName = book.FileName;
    row.FriendlyName = book.FriendlyName;
    row.FullPath = book.FullPath;
    row.CurrentPage = book.CurrentPage;
    row.PageCount = book.PageCount;
    row.IsMangaSet = book.IsMangaSet;
    row.IsManga = book.IsManga;
    row.ScrollOffsetX = book.ScrollOffsetX;
    row.ScrollOffsetY = book.ScrollOffsetY;
    row.Color = book.Color;
    row.FolderId = book.FolderId;
    // Taken through the method and not from _status, so a book with no stored status still puts
    // the one it reports into the row.
    row.Status = book.Status();
    row.Type = book.Type;
    row.HasThumbnail = book.HasThumbnail;
    row.HasLargeThumbnail = book.HasLargeThumbnail;
    row.HasWideThumbnail = book.HasWideThumbnail;
    row.FailedThumbnailCount = book.FailedThumbnailCount;
    row.IsPortrait = book.IsPortrait;
    row.IsIsolatedFile = book.IsIsolatedFile();
    row.IsRemote = book.IsRemote;
    row.IsDownloading = book.IsDownloading;
    row.IsDownloaded = book.IsDownloaded;
    row.FolderType = book.FolderType;
    row.IsCopiedLocally = book.IsCopiedLocally;
    row.TotalBytes = book.TotalBytes;
    row.IsFavorite = book.IsFavorite;
    row.IsHidden = book.IsHidden;
    row.IsAvailableInKidsCorner = book.IsAvailableInKidsCorner;
    row.LocalSaveDate = book.LocalSaveDate;
    row.SyncSize = book.SyncSize;
    // The raw ticks travel with the dates, so a date that has not changed can be written back as
    // the number that was read.
    row.DateCreateTicks = book._dateCreateTicks;
    row.DateLastReadTicks = book._dateLastReadTicks;
    row.LocalSaveDateTicks = book._localSaveDateTicks;
    return row;
}

BookPtr BookRow::ToBook() const
{
    auto book = std::make_shared<Book>();
    ApplyTo(*book);
    // ApplyTo has already filled a missing status with a derived one. This assignment puts the
    // row's own value back, so a NULL column stays unset in the new book. It must therefore come
    // after ApplyTo.
    book->_status = Status;
    // ApplyTo leaves this field and TotalBytes alone, so a new book has to get them here.
    book->_isIsolatedFile = IsIsolatedFile;
    book->TotalBytes = TotalBytes;
    return book;
}

// Row is deduced as a const reference from the const overload and as a plain BookRow from the
// rvalue one; that constness alone selects copying or moving.
template <typename Row>
void BookRow::Apply(Row&& row, Book& book)
{
    // decltype(auto) keeps the result a reference; plain auto would make an extra temporary for
    // each field. A non-const lvalue row would be moved from as well, so callers that want to keep
    // their row must pass it as const.
    auto take = [](auto& field) -> decltype(auto) {
        if constexpr (std::is_const_v<std::remove_reference_t<Row>>)
            return static_cast<const std::remove_reference_t<decltype(field)>&>(field);
        else
            return std::move(field);
    };
    book.Id = row.Id;
    book.Type = row.Type;
    book.FullPath = take(row.FullPath);
    book.FileName = take(row.FileName);
    book.FriendlyName = take(row.FriendlyName);
    book.CurrentPage = row.CurrentPage;
    book.PageCount = row.PageCount;
    book.FolderId = row.FolderId;
    book.HasThumbnail = row.HasThumbnail;
    book.HasLargeThumbnail = row.HasLargeThumbnail;
    book.HasWideThumbnail = row.HasWideThumbnail;
    book.DateCreate = take(row.DateCreate);
    book.DateLastRead = take(row.DateLastRead);
    book.IsManga = row.IsManga;
    book.IsMangaSet = row.IsMangaSet;
    // May still be empty here. The closing step then asks the book for a status, which has to
    // happen after the other fields are set because it is worked out from them.
    book._status = row.Status;
    book.ScrollOffsetX = row.ScrollOffsetX;
    book.ScrollOffsetY = row.ScrollOffsetY;
    book.FailedThumbnailCount = row.FailedThumbnailCount;
    book.IsPortrait = row.IsPortrait;
    book.IsRemote = row.IsRemote;
    book.IsDownloading = row.IsDownloading;
    book.IsDownloaded = row.IsDownloaded;
    book.FolderType = row.FolderType;
    book.IsCopiedLocally = row.IsCopiedLocally;
    book.IsFavorite = row.IsFavorite;
    book.IsHidden = row.IsHidden;
    book.IsAvailableInKidsCorner = row.IsAvailableInKidsCorner;
    book.SyncSize = row.SyncSize;
    book.LocalSaveDate = take(row.LocalSaveDate);
    book.Color = take(row.Color);
    book._dateCreateTicks = row.DateCreateTicks;
    book._dateLastReadTicks = row.DateLastReadTicks;
    book._localSaveDateTicks = row.LocalSaveDateTicks;
    // As Book::SetFields: the receiving book stores the status the row's book reports.
    if (!book._status)
        book._status = book.Status();
}

void BookRow::ApplyTo(Book& book) const&
{
    Apply(*this, book);
}

// Leaves the row's texts and dates moved from, so the row should not be read afterwards.
void BookRow::ApplyTo(Book& book) &&
{
    Apply(std::move(*this), book);
}

} // namespace Quillbeck::Vellix::Model::Storage
