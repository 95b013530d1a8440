/*
 * Keeps one book's reading position, status and download state, and finds where its content lies.
 * The setters change fields and then save, some of them also passing the book to the sync service;
 * an isolated file takes the same calls but is never written. A download begins in Download or
 * ResumeDownload, the connector then reports through the Update methods, and a flag makes sure
 * that an end is announced only after a start. The coroutines hold a shared pointer to the book
 * across their suspensions, so a shared_ptr must already own it when they are called.
 */
#include "Model/Book.h"

#include "Framework/Utils/Exceptions.h"
#include "Framework/Utils/ThreadHelper.h"
#include "Model/Settings.h"
#include "Model/SmartViews/SearchText.h"
#include "Model/Helpers/CustomPath.h"
#include "Model/Helpers/ExtensionsHelper.h"
#include "Model/Storage/CloudServices.h"
#include "Model/Storage/ConnectorFactory.h"
#include "Model/Library.h"
#include "Model/Storage/StorageManager.h"

#include <QDir>

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcBook, "vellix.model.book")

namespace Quillbeck::Vellix::Model {

using namespace Framework::Utils;

// A null friendly name asks for the default, while an empty but non-null one is kept as given.
// Type and status stay at their defaults here; the factories set them.
Book::Book(const QString& fullPath, const QString& friendlyName)
    : Id(QUuid::createUuid()),
      DateCreate(QDateTime::currentDateTime()),
      FileName(Helpers::CustomPath::ExtractFile(fullPath, true)),
      FriendlyName(friendlyName.isNull() ? Helpers::CustomPath::ExtractFile(fullPath, false) : friendlyName),
      FullPath(fullPath)
{
}

std::shared_ptr<Book> Book::CreateFromFile(const QString& filePath)
{
    auto book = std::make_shared<Book>(filePath, QString());
    book->Type = Helpers::ExtensionsHelper::GetBookType(Helpers::CustomPath::GetExtension(filePath));
    book->_status = BookStatus::NotRead;
    return book;
}

// No status is stored, so Status derives it: NotRead until a page count is known.
std::shared_ptr<Book> Book::CreateFromFolder(const QString& path, const QString& displayName)
{
    auto book = std::make_shared<Book>(path, displayName);
    book->Type = BookType::Folder;
    return book;
}

std::shared_ptr<Book> Book::CreateIsolatedFromFile(const QString& filePath, const QString& displayName)
{
    // An empty name becomes a null one, because the constructor falls back to the file name only
    // for null.
    auto book = std::make_shared<Book>(filePath, displayName.isEmpty() ? QString() : displayName);
    book->Type = Helpers::ExtensionsHelper::GetBookType(Helpers::CustomPath::GetExtension(filePath));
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
    // CurrentPage counts from 0: with 20 pages, page 19 gives Completed and page 18 InProgress. A
    // one-page book is therefore Completed at page 0.
    if (PageCount == CurrentPage + 1)
        return BookStatus::Completed;
    return BookStatus::InProgress;
}

bool Book::IsLocal() const
{
    // A library book counts as local here even when it is remote and not downloaded; only an
    // isolated file is looked up on disk.
    if (!_isIsolatedFile || _isolatedFile.isEmpty())
        return true;
    return QFileInfo::exists(_isolatedFile);
}

bool Book::IsOnLocalNetwork() const
{
    // A "\\server" or "scheme://" path, or one on a network file system.
    return Helpers::CustomPath::IsNetworkPath(FullPath);
}

bool Book::IsEligibleForBackground() const
{
    return IsEligibleForBackground(Settings::Instance().ShowHiddenElements);
}

bool Book::IsEligibleForBackground(bool showHiddenElements) const
{
    // A remote book qualifies only once it is downloaded, and a hidden one only when hidden
    // elements are shown.
    return HasThumbnail && !(IsRemote && !IsDownloaded) && (showHiddenElements || !IsHidden);
}

QCoro::Task<void> Book::SetCurrentPage(int page)
{
    auto self = shared_from_this();
    CurrentPage = page;
    DateLastRead = QDateTime::currentDateTime();
    // Status returns a stored value first, so the old one must go before a new one is derived.
    // With 20 pages and Completed stored, a move to page 5 would otherwise stay Completed.
    _status.reset();
    _status = Status();
    co_await SaveAndSync();
}

QCoro::Task<void> Book::SetPageCount(int count)
{
    auto self = shared_from_this();
    PageCount = count;
    // The count decides which page is the last: at page 9 a count of 10 gives Completed, a count
    // of 12 InProgress.
    _status.reset();
    _status = Status();
    co_await SaveAndSync();
}

QCoro::Task<void> Book::SaveScrollOffset(double x, double y)
{
    auto self = shared_from_this();
    ScrollOffsetX = x;
    ScrollOffsetY = y;
    // Save rather than SaveAndSync: a new scroll offset neither goes to the sync service nor moves
    // LocalSaveDate.
    co_await Save();
}

void Book::SetFields(const Book* book)
{
    // With null nothing changes, so Load keeps the current values if the storage hands back no
    // book.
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
    // The ticks travel together with the dates copied below, as they are the exact form of the
    // same moments.
    _dateCreateTicks = book->_dateCreateTicks;
    _dateLastReadTicks = book->_dateLastReadTicks;
    _localSaveDateTicks = book->_localSaveDateTicks;
    HasThumbnail = book->HasThumbnail;
    HasLargeThumbnail = book->HasLargeThumbnail;
    HasWideThumbnail = book->HasWideThumbnail;
    DateCreate = book->DateCreate;
    DateLastRead = book->DateLastRead;
    IsManga = book->IsManga;
    IsMangaSet = book->IsMangaSet;
    // Takes the effective status, not the stored one: a status that the source only derives
    // becomes a stored one here and no longer follows the position until a setter clears it.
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
    // Leaves before the stamp, so an isolated file keeps its LocalSaveDate; the check in Save
    // alone would come too late for that.
    if (_isIsolatedFile)
        co_return;
    auto self = shared_from_this();
    // Stamped before the write, so that the row carries the time of this save.
    LocalSaveDate = QDateTime::currentDateTime();
    // The row is written first: if that throws, nothing is passed to the sync service.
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
    // A stored flag can outlive its transfer, for instance when the app was closed meanwhile, so
    // the connector is asked. The corrected flag stays in memory until the next save.
    if (IsDownloading)
        IsDownloading = co_await IsDownloadingBook();
}

QString Book::GetThumbnailUrl(Helpers::ImageHelper::ThumbnailSize size) const
{
    return Storage::StorageManager::GetBookThumbnailUrl(Id, size);
}

bool Book::Matches(const QStringList& searchWords) const
{
    if (searchWords.isEmpty())
        return true;
    const QString haystack = SmartViews::SearchText::Normalize(FriendlyName);
    // Each word may occur anywhere, in any order and inside a longer word: "man" and "bat" both
    // match "Batman". The first word not found ends the search.
    for (const QString& word : searchWords) {
        if (!haystack.contains(SmartViews::SearchText::Normalize(word)))
            return false;
    }
    return true;
}

} // namespace Quillbeck::Vellix::Model


// ---------------------------------------------------------------- storage item and downloads

namespace Quillbeck::Vellix::Model {

namespace {

// The book's path relative to its library folder, by the one rule of CustomPath; nothing
// when the book does not lie in the folder (a path that climbs out of it included).
std::optional<QString> RelativeToFolder(const QString& fullPath, const QString& folder)
{
    return Helpers::CustomPath::RelativePath(fullPath, folder);
}

} // namespace

QCoro::Task<QString> Book::GetStorageItem()
{
    auto self = shared_from_this();
    // Comes first because an isolated file has no library folder to be looked up in.
    if (_isIsolatedFile)
        co_return QString(_isolatedFile); // co_return of a member would move from it
    if (IsRemote) {
        if (!IsDownloaded)
            throw InvalidOperationException("Can't access non-downloaded remote file");
        co_return co_await Storage::StorageManager::GetDownloadedBook(self);
    }
    // The copy of a network book is used only while both hold; without a copy the book is read
    // from its library folder below.
    if (IsCopiedLocally && IsOnLocalNetwork())
        co_return co_await Storage::StorageManager::GetDownloadedBook(self);

    auto lookup = Library::Instance().GetRootFolder(self);
    const QString root = co_await std::move(lookup);
    if (root.isEmpty())
        throw FileNotFoundException("The library folder of the book is not available");
    const auto relative = RelativeToFolder(FullPath, root);
    if (!relative)
        throw UnauthorizedAccessException("The book's path leaves its library folder");
    // An empty relative path means that the book is the library folder itself. Otherwise "a/b.cbz"
    // under root "/comics" gives "/comics/a/b.cbz".
    const QString item = relative->isEmpty() ? root : QDir(root).filePath(*relative);
    const QFileInfo info(item);
    const bool wantFolder = Type == BookType::Folder;
    // A folder standing where a file is expected, or the reverse, counts as missing, so callers
    // get an item of the kind that Type promises.
    if (!info.exists() || info.isDir() != wantFolder)
        throw FileNotFoundException("The book's " + std::string(wantFolder ? "folder" : "file") + " is not there");
    co_return item;
}

void Book::ReportDownloadStarted()
{
    if (_downloadCounted)
        return;
    // Set before the event is raised, so a handler that leads back here does not announce the
    // download twice.
    _downloadCounted = true;
    Storage::CloudServices::Downloads()->RaiseDownloadStarted(shared_from_this());
}

void Book::ReportDownloadFinished()
{
    // Cancelling, failing and completing all end here, possibly one after another; only the first
    // call after a counted start raises the event.
    if (!_downloadCounted)
        return;
    _downloadCounted = false;
    Storage::CloudServices::Downloads()->RaiseDownloadFinished(shared_from_this());
}

QCoro::Task<void> Book::Download()
{
    auto self = shared_from_this();
    std::exception_ptr failure;
    try {
        if (!IsRemote)
            throw InvalidOperationException("Can't download a local file");
        // Set before the connector is called, because the end of a transfer clears it. A transfer
        // that ends within the awaited call leaves it false, and the check after the call relies
        // on that.
        IsDownloading = true;
        _downloadErrored = false;
        auto connector = Storage::ConnectorFactory::GetConnector(FolderType);
        co_await connector->DownloadBook(self);
        // A transfer that already ended while it was being started is not counted.
        if (IsDownloading)
            ReportDownloadStarted();
        // Written once the transfer runs, so that it does not wait for the disk; a save
        // writes the state at its call, so a transfer that already ended is kept as such.
        co_await Save();
    } catch (const std::exception& error) {
        qCWarning(lcBook) << "Download of" << FriendlyName << "failed to start:" << error.what();
        failure = std::current_exception();
    }
    if (failure) {
        // Runs on its own, so the caller gets the exception without waiting for the cancellation
        // and its save.
        ThreadHelper::FireAndForget(UpdateDownloadErrored(), "marking a failed download");
        // The caller tells the user: a download asked for and not started is no silence.
        std::rethrow_exception(failure);
    }
}

QCoro::Task<void> Book::ResumeDownload()
{
    auto self = shared_from_this();
    bool failed = false;
    try {
        IsDownloading = true;
        // Unlike in Download, the state is saved before the connector is asked, so a failing save
        // also keeps the transfer from being resumed.
        co_await Save();
        auto connector = Storage::ConnectorFactory::GetConnector(FolderType);
        co_await connector->ResumeDownloadBook(self);
        if (IsDownloading)
            ReportDownloadStarted();
    } catch (const std::exception& error) {
        qCWarning(lcBook) << "Download of" << FriendlyName << "failed to resume:" << error.what();
        failed = true;
    }
    // The failure is not passed on: the caller sees a normal return and learns of it through
    // DownloadErrored.
    if (failed)
        ThreadHelper::FireAndForget(UpdateDownloadErrored(), "marking a failed download");
}

QCoro::Task<void> Book::CancelDownload()
{
    auto self = shared_from_this();
    // Both flags fall before the first suspension, so a Download still waiting for its connector
    // finds IsDownloading false and does not announce a start.
    IsDownloaded = false;
    IsDownloading = false;
    auto connector = Storage::ConnectorFactory::GetConnector(FolderType);
    co_await connector->CancelDownload(self);
    ThreadHelper::FireAndForget(Storage::StorageManager::RemoveDownloadedBook(self), "removing a cancelled download");
    co_await Save();
    ReportDownloadFinished();
}

QCoro::Task<bool> Book::IsDownloadingBook()
{
    if (!IsRemote || IsDownloaded)
        co_return false;
    auto self = shared_from_this();
    auto connector = Storage::ConnectorFactory::GetConnector(FolderType);
    co_return co_await connector->IsDownloadingBook(self);
}

void Book::UpdateDownloadProgress(int percent)
{
    const int clamped = std::clamp(percent, -1, 100);
    if (DownloadProgress.HasHandlers())
        DownloadProgress.Raise(this, DownloadProgressEventArgs(clamped));
}

void Book::UpdateDownloadCompleted()
{
    auto self = shared_from_this();
    // After a failure was flagged, a late completion does not turn the book into a downloaded one;
    // it only ends the transfer.
    IsDownloaded = !_downloadErrored;
    IsDownloading = false;
    if (IsDownloaded) {
        DownloadCompleted.Raise(this, DownloadProgressEventArgs(100));
        // The book is a parameter, not a capture: the coroutine keeps its own copy of a parameter,
        // while captures would die with the lambda object during the two-second sleep.
        auto makeThumbnail = [](BookPtr book) -> QCoro::Task<void> {
            co_await ThreadHelper::Sleep(2000);
            co_await Library::Instance().GenerateThumbnail(book);
        };
        ThreadHelper::FireAndForget(makeThumbnail(self), "making the thumbnail of a downloaded book");
    }
    ReportDownloadFinished();
    // The downloaded state must outlive a restart.
    ThreadHelper::FireAndForget(Save(), "saving a downloaded book");
}

QCoro::Task<void> Book::UpdateDownloadErrored()
{
    auto self = shared_from_this();
    co_await CancelDownload();
    // Set after the cancellation has finished, so handlers of DownloadErrored find the flags
    // cleared and the manager already told. If the cancellation throws, neither the flag nor the
    // event follows.
    _downloadErrored = true;
    DownloadErrored.Raise(this, DownloadProgressEventArgs(0));
}

QCoro::Task<void> Book::CopyBookToLocal()
{
    auto self = shared_from_this();
    co_await Storage::StorageManager::CopyBookToLocal(self);
    // Set only after the copy has succeeded; a copy that throws leaves the flag as it was, and
    // GetStorageItem does not look for a partial file.
    IsCopiedLocally = true;
    co_await Save();
}

QCoro::Task<void> Book::RemoveDownloadedBook()
{
    auto self = shared_from_this();
    // The copy goes first: if removing it throws, the flags still say that it is there.
    co_await Storage::StorageManager::RemoveDownloadedBook(self);
    IsCopiedLocally = false;
    IsDownloaded = false;
    co_await Save();
}

// For example, 3 GiB (3221225472) becomes -1073741824, and 5 GiB becomes 1073741824, the same
// value as 1 GiB.
int32_t Book::TruncateSyncSize(int64_t size)
{
    // The low 32 bits as a signed number (negative from 2 GiB to 4 GiB), as every other
    // installation stores and shares it, so the records of one book match.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(size)));
}

QCoro::Task<int32_t> Book::GetSyncSize()
{
    if (SyncSize)
        co_return *SyncSize;
    auto self = shared_from_this();
    int64_t size = 0;
    // A cloud book is measured by its connector, so it need not be downloaded; a local one must be
    // reachable, or GetStorageItem throws and no size is kept.
    if (FolderType != Model::FolderType::Local) {
        auto connector = Storage::ConnectorFactory::GetConnector(FolderType);
        size = co_await connector->GetSyncSize(self);
    } else {
        const QString item = co_await GetStorageItem();
        auto measure = [](const QString& path) -> int64_t {
            const QFileInfo info(path);
            if (!info.isDir())
                return info.size();
            // A folder is measured by its first file in name order, not by the sum of its files.
            // Hidden files count, so adding one that sorts first changes the result.
            const auto files = QDir(path).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
            if (files.isEmpty())
                throw FileNotFoundException("The book's folder holds no file");
            return files.front().size();
        };
        size = co_await ThreadHelper::RunOnPool(measure, item);
    }
    // Kept from here on: later calls return this value even if the file changes, and do not touch
    // the disk or the connector.
    SyncSize = TruncateSyncSize(size);
    co_await Save();
    co_return *SyncSize;
}

} // namespace Quillbeck::Vellix::Model
