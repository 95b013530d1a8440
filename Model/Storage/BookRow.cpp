#include "Model/Storage/BookRow.h"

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
    return row;
}

BookPtr BookRow::ToBook() const
{
    auto book = std::make_shared<Book>();
    ApplyTo(*book);
    book->_status = Status;
    book->_isIsolatedFile = IsIsolatedFile;
    book->TotalBytes = TotalBytes;
    return book;
}

void BookRow::ApplyTo(Book& book) const
{
    book.Id = Id;
    book.Type = Type;
    book.FullPath = FullPath;
    book.FileName = FileName;
    book.FriendlyName = FriendlyName;
    book.CurrentPage = CurrentPage;
    book.PageCount = PageCount;
    book.FolderId = FolderId;
    book.HasThumbnail = HasThumbnail;
    book.HasLargeThumbnail = HasLargeThumbnail;
    book.HasWideThumbnail = HasWideThumbnail;
    book.DateCreate = DateCreate;
    book.DateLastRead = DateLastRead;
    book.IsManga = IsManga;
    book.IsMangaSet = IsMangaSet;
    book._status = Status;
    book.ScrollOffsetX = ScrollOffsetX;
    book.ScrollOffsetY = ScrollOffsetY;
    book.FailedThumbnailCount = FailedThumbnailCount;
    book.IsPortrait = IsPortrait;
    book.IsRemote = IsRemote;
    book.IsDownloading = IsDownloading;
    book.IsDownloaded = IsDownloaded;
    book.FolderType = FolderType;
    book.IsCopiedLocally = IsCopiedLocally;
    book.IsFavorite = IsFavorite;
    book.IsHidden = IsHidden;
    book.IsAvailableInKidsCorner = IsAvailableInKidsCorner;
    book.SyncSize = SyncSize;
    book.LocalSaveDate = LocalSaveDate;
    book.Color = Color;
    // As Book::SetFields: the receiving book stores the status the row's book reports.
    if (!book._status)
        book._status = book.Status();
}

} // namespace Quillbeck::Vellix::Model::Storage
