#include "Model/Book.h"

#include "Framework/Utils/Exceptions.h"
#include "Model/Settings.h"
#include "Model/SmartViews/SearchText.h"
#include "Model/Storage/BookPaths.h"
#include "Model/Storage/CloudServices.h"
#include "Model/Storage/ConnectorFactory.h"
#include "Model/Storage/StorageManager.h"

#include <QFileInfo>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcBook, "vellix.model.book")

namespace Quillbeck::Vellix::Model {

using namespace Framework::Utils;

Book::Book(const QString& fullPath, const QString& friendlyName)
    : Id(QUuid::createUuid()),
      DateCreate(QDateTime::currentDateTime()),
      FileName(Storage::BookPaths::FileName(fullPath)),
      FriendlyName(friendlyName.isNull() ? Storage::BookPaths::FileNameWithoutExtension(fullPath) : friendlyName),
      FullPath(fullPath)
{
}

std::shared_ptr<Book> Book::CreateFromFile(const QString& filePath)
{
    auto book = std::make_shared<Book>(filePath, QString());
    book->Type = Storage::BookPaths::BookTypeOfExtension(Storage::BookPaths::Extension(filePath));
    book->_status = BookStatus::NotRead;
    return book;
}

std::shared_ptr<Book> Book::CreateFromFolder(const QString& path, const QString& displayName)
{
    auto book = std::make_shared<Book>(path, displayName);
    book->Type = BookType::Folder;
    return book;
}

std::shared_ptr<Book> Book::CreateIsolatedFromFile(const QString& filePath, const QString& displayName)
{
    auto book = std::make_shared<Book>(filePath, displayName.isEmpty() ? QString() : displayName);
    book->Type = Storage::BookPaths::BookTypeOfExtension(Storage::BookPaths::Extension(filePath));
    book->_status = BookStatus::NotRead;
    book->_isIsolatedFile = true;
    book->_isolatedFile = filePath;
    return book;
}

BookStatus Book::Status() const
{
    if (_status)
        return *_status;
    if (PageCount <= 0)
        return BookStatus::NotRead;
    if (PageCount == CurrentPage + 1)
        return BookStatus::Completed;
    return BookStatus::InProgress;
}

bool Book::IsLocal() const
{
    if (!_isIsolatedFile || _isolatedFile.isEmpty())
        return true;
    return QFileInfo::exists(_isolatedFile);
}

bool Book::IsOnLocalNetwork() const
{
    return !FullPath.isEmpty()
        && (FullPath.startsWith(QLatin1String("\\\\")) || FullPath.contains(QLatin1String("://")));
}

bool Book::IsEligibleForBackground() const
{
    return IsEligibleForBackground(Settings::Instance().ShowHiddenElements);
}

bool Book::IsEligibleForBackground(bool showHiddenElements) const
{
    return HasThumbnail && !(IsRemote && !IsDownloaded) && (showHiddenElements || !IsHidden);
}

QCoro::Task<void> Book::SetCurrentPage(int page)
{
    auto self = shared_from_this();
    CurrentPage = page;
    DateLastRead = QDateTime::currentDateTime();
    _status.reset();
    _status = Status();
    co_await SaveAndSync();
}

QCoro::Task<void> Book::SetPageCount(int count)
{
    auto self = shared_from_this();
    PageCount = count;
    _status.reset();
    _status = Status();
    co_await SaveAndSync();
}

QCoro::Task<void> Book::SaveScrollOffset(double x, double y)
{
    auto self = shared_from_this();
    ScrollOffsetX = x;
    ScrollOffsetY = y;
    co_await Save();
}

void Book::SetFields(const Book* book)
{
    if (!book || book == this)
        return;
    Id = book->Id;
    Type = book->Type;
    FullPath = book->FullPath;
    FileName = book->FileName;
    FriendlyName = book->FriendlyName;
    CurrentPage = book->CurrentPage;
    PageCount = book->PageCount;
    FolderId = book->FolderId;
    HasThumbnail = book->HasThumbnail;
    HasLargeThumbnail = book->HasLargeThumbnail;
    HasWideThumbnail = book->HasWideThumbnail;
    DateCreate = book->DateCreate;
    DateLastRead = book->DateLastRead;
    IsManga = book->IsManga;
    IsMangaSet = book->IsMangaSet;
    _status = book->Status();
    ScrollOffsetX = book->ScrollOffsetX;
    ScrollOffsetY = book->ScrollOffsetY;
    FailedThumbnailCount = book->FailedThumbnailCount;
    IsPortrait = book->IsPortrait;
    IsRemote = book->IsRemote;
    IsDownloading = book->IsDownloading;
    IsDownloaded = book->IsDownloaded;
    FolderType = book->FolderType;
    IsCopiedLocally = book->IsCopiedLocally;
    IsFavorite = book->IsFavorite;
    IsHidden = book->IsHidden;
    IsAvailableInKidsCorner = book->IsAvailableInKidsCorner;
    SyncSize = book->SyncSize;
    LocalSaveDate = book->LocalSaveDate;
    Color = book->Color;
}

QCoro::Task<void> Book::Save()
{
    if (_isIsolatedFile)
        co_return;
    auto self = shared_from_this();
    co_await Storage::StorageManager::SaveBook(self);
}

QCoro::Task<void> Book::SaveAndSync()
{
    if (_isIsolatedFile)
        co_return;
    auto self = shared_from_this();
    // Stamped before the write, so that the row carries the time of this save.
    LocalSaveDate = QDateTime::currentDateTime();
    co_await Save();
    co_await Storage::CloudServices::Sync()->SaveBookStatus(self);
}

QCoro::Task<void> Book::Load()
{
    auto self = shared_from_this();
    auto stored = co_await Storage::StorageManager::LoadBook(Id);
    co_await LoadDataFrom(stored);
}

QCoro::Task<void> Book::LoadDataFrom(std::shared_ptr<Book> book)
{
    auto self = shared_from_this();
    SetFields(book.get());
    if (IsDownloading)
        IsDownloading = co_await IsDownloadingBook();
}

bool Book::Matches(const QStringList& searchWords) const
{
    if (searchWords.isEmpty())
        return true;
    const QString haystack = SmartViews::SearchText::Normalize(FriendlyName);
    for (const QString& word : searchWords) {
        if (!haystack.contains(SmartViews::SearchText::Normalize(word)))
            return false;
    }
    return true;
}

QCoro::Task<bool> Book::IsDownloadingBook()
{
    if (!IsRemote || IsDownloaded)
        co_return false;
    auto self = shared_from_this();
    auto connector = Storage::ConnectorFactory::GetConnector(FolderType);
    co_return co_await connector->IsDownloadingBook(self);
}

} // namespace Quillbeck::Vellix::Model

namespace Quillbeck::Vellix::Model {

QCoro::Task<void> Book::CancelDownload()
{
    auto self = shared_from_this();
    IsDownloaded = false;
    IsDownloading = false;
    auto connector = Storage::ConnectorFactory::GetConnector(FolderType);
    co_await connector->CancelDownload(self);
    co_await Save();
}

} // namespace Quillbeck::Vellix::Model
