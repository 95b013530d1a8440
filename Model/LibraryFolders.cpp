/*
 * Changes what the library holds: adds or removes a folder, clears everything, and removes a book
 * or a shelf, on request from the device too. Each operation takes the locks of BeginOperation
 * before it touches the tree; RemoveFolderLocked and ClearLocked expect them to be held, so the
 * first can hand over to the second without waiting for itself. Removals change the tree first,
 * then save the library, and leave grants and book files for last. Adding a folder only edits the
 * folder list and leaves the scan to RefreshLocked. When removing a folder or clearing fails, the
 * folder list is put back.
 */
#include "Model/Library.h"

#include "Framework/Utils/Exceptions.h"
#include "Model/Storage/CloudServices.h"
#include "Model/Storage/StorageManager.h"
#include "Platform/FutureAccessListManager.h"

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcLibrary)

namespace Quillbeck::Vellix::Model {

using namespace Framework::Utils;
using Platform::FutureAccessListManager;
using Storage::StorageManager;

namespace {

// Compares object pointers, not paths: a second Book object for the same file does not count as
// held.
bool TreeHolds(const Shelf& shelf, const Book* book)
{
    for (const auto& b : shelf.Books)
        if (b.get() == book)
            return true;
    for (const auto& child : shelf.Shelves)
        if (child && TreeHolds(*child, book))
            return true;
    return false;
}

// Drops the sub-shelves left without any book.
void DropEmptyShelves(Shelf& shelf)
{
    // Walks backwards, so that an erase does not shift the entries still to be visited; null
    // entries are dropped as well.
    for (size_t i = shelf.Shelves.size(); i-- > 0;) {
        const ShelfPtr child = shelf.Shelves[i];
        if (child)
            DropEmptyShelves(*child);
        if (!child || child->AllBooksCount() == 0)
            shelf.Shelves.erase(shelf.Shelves.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void EraseEverywhere(Shelf& shelf, const BookPtr& book)
{
    // Takes out every entry equal to the pointer and goes on through all sub-shelves, as one book
    // may stand in several places.
    std::erase(shelf.Books, book);
    for (const auto& child : shelf.Shelves)
        if (child)
            EraseEverywhere(*child, book);
}

} // namespace

// ---------------------------------------------------------------- adding a folder

QCoro::Task<void> Library::AddFolderToLibrary(Storage::BaseFolderPtr folder)
{
    if (!folder)
        throw ArgumentNullException("folder can't be null", "folder");
    auto locks = co_await BeginOperation();
    const QString path = folder->Path;
    // With /books in the list, adding /books or /books/scifi is refused, while /books2 passes,
    // because whole path components are compared.
    const FolderType type = folder->GetFolderType();
    // Paths of different services never contain each other.
    for (const auto& existing : Folders)
        if (existing && existing->FolderType == type && IsFolderInFolder(path, existing->FullPath))
            throw FolderAlreadyPresentException();

    // From here on a failure still needs an end event: the catch below raises it for the list
    // change, RefreshLocked for the scan.
    BeginAddFolder.Raise(this);
    // Comes after the event, so it also reaches a thumbnail loop that a handler has just asked
    // for.
    StopThumbnailsGeneration();
    // The grants of the narrower folders go once the library no longer needs them.
    QStringList released;
    try {
        auto record = std::make_shared<Folder>(*folder);
        // Awaited before the list changes, so a refused grant leaves the folders and books as they
        // were.
        auto grant = folder->AllowFutureAccessAsync();
        co_await std::move(grant);
        // Narrower library folders give way; their books move to the new folder and the
        // refresh finds them again by path, with their state.
        for (size_t i = Folders.size(); i-- > 0;) {
            const FolderPtr narrower = Folders[i];
            if (!narrower || narrower->FolderType != type || !IsFolderInFolder(narrower->FullPath, path))
                continue;
            // Done before the narrower record is erased, so that no book keeps the id of a folder
            // that is no longer listed.
            for (const auto& book : GetAllBooks())
                if (BelongsToFolder(*book, *narrower))
                    book->FolderId = record->Id;
            if (narrower->FolderType == FolderType::Local)
                released << narrower->FullPath;
            Folders.erase(Folders.begin() + static_cast<std::ptrdiff_t>(i));
        }
        Folders.push_back(record);
    } catch (const std::exception& e) {
        RaiseEndRefresh(false, QString::fromUtf8(e.what()));
        throw;
    }
    // Raises its own begin and end events. If it throws, the lines below do not run and the
    // narrower folders keep their grants.
    co_await RefreshLocked(false);
    auto release = ReleaseGrants(std::move(released));
    co_await std::move(release);
}

QCoro::Task<void> Library::ReleaseGrants(QStringList folderPaths)
{
    // Each path has its own try, so one grant that cannot be released does not hold back the
    // others.
    for (const QString& path : folderPaths) {
        try {
            auto forget = FutureAccessListManager::ForgetFolderAsync(path);
            co_await std::move(forget);
        } catch (const std::exception& e) {
            qCWarning(lcLibrary) << "Could not release the grant of" << path << ":" << e.what();
        }
    }
}

// ---------------------------------------------------------------- removing a folder

bool Library::BelongsToFolder(const Book& book, const Folder& folder) const
{
    // Either test is enough: the path also finds books without a FolderId or with the id of
    // another folder. The null check keeps a book without an id from matching a folder whose Id is
    // null too.
    return (!book.FolderId.isNull() && book.FolderId == folder.Id) || IsBookInFolder(book.FullPath, folder.FullPath);
}

BookPtr Library::FindBookInThisFolder(const Folder& folder) const
{
    if (!Shelf)
        return nullptr;
    return Shelf->GetFirstBookThatMatches([&](const Book& b) { return BelongsToFolder(b, folder); });
}

QCoro::Task<void> Library::RemoveFolderFromLibrary(QUuid id)
{
    auto locks = co_await BeginOperation();
    co_await RemoveFolderLocked(id);
}

// An unknown id throws before BeginRefresh, so neither a begin nor an end event is raised for it.
QCoro::Task<void> Library::RemoveFolderLocked(QUuid id)
{
    StopThumbnailsGeneration();
    const auto found = std::find_if(Folders.begin(), Folders.end(), [&](const FolderPtr& f) { return f && f->Id == id; });
    if (found == Folders.end())
        throw ArgumentException("Can not find a folder with this id in the library", "id");
    // Removing the last folder is the same as clearing. ClearLocked raises both events itself,
    // hence the return before BeginRefresh.
    if (Folders.size() == 1) {
        co_await ClearLocked();
        co_return;
    }
    const FolderPtr folder = *found;
    // Kept as an index because the erase below invalidates the iterator.
    const auto position = std::distance(Folders.begin(), found);
    BeginRefresh.Raise(this);
    std::exception_ptr failure;
    QString error;
    try {
        std::erase(Folders, folder);
        // Each round has to take the found book out of the tree, or the loop would find it again
        // forever; EraseEverywhere makes sure of that when the removal leaves an entry behind.
        while (BookPtr book = FindBookInThisFolder(*folder)) {
            auto remove = RemoveAnythingThatContainsThisBook(book, folder);
            co_await std::move(remove);
            if (Shelf && TreeHolds(*Shelf, book.get()))
                EraseEverywhere(*Shelf, book);
        }
        co_await Save();
        // Last, once nothing can fail any more: a listed folder never lacks its grant. By
        // its token: opening a folder that is gone (or a cloud id) would fail.
        if (folder->FolderType == FolderType::Local) {
            auto release = ReleaseGrants(QStringList{folder->FullPath});
            co_await std::move(release);
        }
    } catch (const std::exception& e) {
        failure = std::current_exception();
        // The insert position is capped at the current length: with position 2 and one folder
        // left, the folder goes in at 1.
        error = QString::fromUtf8(e.what());
        // The folder stays listed, so that the removal can be asked again; the next refresh
        // brings back what had already left the tree.
        if (std::find(Folders.begin(), Folders.end(), folder) == Folders.end())
            Folders.insert(Folders.begin() + std::min<std::ptrdiff_t>(position, std::ptrdiff_t(Folders.size())), folder);
    }
    // Reports a change after a failure too, since books may have left the tree before the step
    // that failed.
    RaiseEndRefresh(true, error);
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> Library::RemoveAnythingThatContainsThisBook(BookPtr book, FolderPtr folder)
{
    const ShelfPtr root = Shelf;
    for (size_t i = root->Shelves.size(); i-- > 0;) {
        // The awaits in this loop let other main-thread code run, so the list may be shorter than
        // when the round began.
        if (i >= root->Shelves.size())
            continue;
        const ShelfPtr child = root->Shelves[i];
        if (!child || !TreeHolds(*child, book.get()))
            continue;
        const auto books = child->GetAllBooks();
        // Collected before anything is removed. Of 10 books on the shelf, 10 noted means the whole
        // shelf goes; 7 noted means those 7 go and the shelf stays with 3.
        std::vector<BookPtr> noted;
        for (const auto& b : books)
            if (BelongsToFolder(*b, *folder))
                noted.push_back(b);
        if (noted.size() == books.size()) {
            co_await child->RemoveAll();
            std::erase(root->Shelves, child);
            continue;
        }
        // A shelf shared with another folder keeps the other folder's books.
        for (const auto& b : noted) {
            if (const ShelfPtr shelf = FindShelf(b, child)) {
                auto remove = shelf->RemoveBook(b);
                co_await std::move(remove);
            }
        }
        DropEmptyShelves(*child);
    }
    // Only the given book is taken from the root itself; others of the folder come up in later
    // rounds of the caller's loop.
    if (std::find(root->Books.begin(), root->Books.end(), book) != root->Books.end()) {
        auto remove = root->RemoveBook(book);
        co_await std::move(remove);
    }
}

// ---------------------------------------------------------------- clearing

QCoro::Task<void> Library::Clear()
{
    auto locks = co_await BeginOperation();
    co_await ClearLocked();
}

QCoro::Task<void> Library::ClearLocked()
{
    BeginRefresh.Raise(this);
    StopThumbnailsGeneration();
    std::exception_ptr failure;
    QString error;
    const std::vector<FolderPtr> before = Folders;
    try {
        Folders.clear();
        if (Shelf) {
            Shelf->Shelves.clear();
            Shelf->Books.clear();
        }
        // Otherwise a later refresh could hand a cleared book its old state back through
        // TakeKnownBook.
        _recoveredBooks.clear();
        Storage::CloudServices::Downloads()->CancelAllDownloads();
        co_await StorageManager::ClearAllBooks();
        co_await Save();
        // Comes last, so that the folders restored by the catch still have their grants when an
        // earlier step fails.
        auto clearGrants = FutureAccessListManager::ClearAsync();
        co_await std::move(clearGrants);
    } catch (const std::exception& e) {
        failure = std::current_exception();
        error = QString::fromUtf8(e.what());
        // The folders stay listed (the next refresh fills the tree again), so that the user
        // can ask again.
        Folders = before;
    }
    RaiseEndRefresh(true, error);
    if (failure)
        std::rethrow_exception(failure);
}

// ---------------------------------------------------------------- removing books and shelves

namespace {

// A local book may leave the device only from inside a granted local library folder.
bool MayDeleteFromDevice(const Book& book, const std::vector<FolderPtr>& folders)
{
    // A remote book passes because RemoveFromDevice skips it and deletes no file for it.
    if (book.IsRemote)
        return true;
    return std::any_of(folders.begin(), folders.end(), [&](const FolderPtr& f) {
        return f && f->FolderType == FolderType::Local && Library::IsBookInFolder(book.FullPath, f->FullPath);
    });
}

// Runs before anything is removed: one book outside the local folders refuses the whole request,
// instead of leaving a shelf half removed.
void CheckDeletable(const std::vector<BookPtr>& books, const std::vector<FolderPtr>& folders)
{
    for (const auto& book : books)
        if (book && !MayDeleteFromDevice(*book, folders))
            throw UnauthorizedAccessException(
                ("Only books inside a library folder can be deleted from the device: " + book->FullPath).toStdString());
}

} // namespace

QCoro::Task<void> Library::RemoveFromDevice(std::vector<BookPtr> books)
{
    // A failed deletion does not stop the rest. If the 2nd and 4th of 5 local books fail, the
    // other 3 are still deleted and the exception of the 2nd reaches the caller.
    std::exception_ptr failure;
    for (const auto& book : books) {
        // A remote book had only its downloaded copy here, gone with its record.
        if (!book || book->IsRemote)
            continue;
        try {
            auto remove = StorageManager::DeleteBookFromDevice(book);
            co_await std::move(remove);
        } catch (const std::exception& e) {
            qCWarning(lcLibrary) << "Could not delete" << book->FullPath << "from the device:" << e.what();
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
    co_return;
}

QCoro::Task<void> Library::RemoveBook(BookPtr book, bool removeFromDevice)
{
    if (!book)
        throw ArgumentNullException("book can't be null", "book");
    auto locks = co_await BeginOperation();
    // Looked up under the locks, because the tree may have changed while this call waited for
    // them.
    const ShelfPtr shelf = FindShelf(book);
    if (!shelf)
        throw ArgumentException("The book is not in the library", "book");
    if (removeFromDevice)
        CheckDeletable({book}, Folders);
    StopThumbnailsGeneration();
    auto remove = shelf->RemoveBook(book);
    co_await std::move(remove);
    co_await SaveShelves();
    if (removeFromDevice) {
        auto remove2 = RemoveFromDevice({book});
        co_await std::move(remove2);
    }
}

QCoro::Task<void> Library::RemoveShelf(ShelfPtr shelf, bool removeFromDevice)
{
    if (!shelf)
        throw ArgumentNullException("shelf can't be null", "shelf");
    auto locks = co_await BeginOperation();
    // A page may hold a smart view's filtered copy: the library's own shelf of that id goes,
    // with all its books.
    if (ShelfPtr own = FindShelf(shelf->Id))
        shelf = std::move(own);
    const ShelfPtr parent = FindParentShelf(shelf);
    if (!parent)
        throw ArgumentException("The shelf is not in the library", "shelf");
    // Taken while the shelf is still whole; the storage and device steps both work from this list.
    const auto books = shelf->GetAllBooks();
    if (removeFromDevice)
        CheckDeletable(books, Folders);
    StopThumbnailsGeneration();
    // Leaves the tree in one step before the first await, so other code never sees the shelf
    // partly emptied by this removal.
    std::erase(parent->Shelves, shelf);
    for (const auto& book : books) {
        auto remove = StorageManager::RemoveBookFromStorage(book);
        co_await std::move(remove);
    }
    co_await SaveShelves();
    if (removeFromDevice) {
        auto remove = RemoveFromDevice(books);
        co_await std::move(remove);
    }
}

} // namespace Quillbeck::Vellix::Model
