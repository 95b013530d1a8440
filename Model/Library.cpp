/*
 * Holds the tree of shelves and books and the list of folders, loads and saves them, and answers
 * queries on them. Load takes the locks from BeginOperation, reads the library file and has the
 * book rows filled in; if the file is missing or damaged, the folders are rebuilt from the granted
 * paths and the stored books wait in _recoveredBooks. Saves after a refresh go through
 * SaveAndSync, which merges requests while one is waiting. The queries walk the tree from Shelf
 * and take no lock.
 */
#include "Model/Library.h"

#include "Framework/Utils/Exceptions.h"
#include "Framework/Utils/StableSort.h"
#include "Framework/Utils/ThreadHelper.h"
#include "Model/Helpers/CustomPath.h"
#include "Model/Helpers/NaturalSortComparer.h"
#include "Model/Settings.h"
#include "Model/Storage/BooksDatabase.h"
#include "Model/Storage/CloudServices.h"
#include "Model/Storage/StorageManager.h"
#include "Platform/FutureAccessListManager.h"

#include "Model/Storage/LibraryData.h"

#include <QLoggingCategory>

#include <optional>
#include <random>

Q_LOGGING_CATEGORY(lcLibrary, "vellix.library")

namespace Quillbeck::Vellix::Model {

using namespace Framework::Utils;
using Storage::StorageManager;

namespace {

std::mutex& InstanceLock()
{
    static std::mutex lock;
    return lock;
}

// Callers hold InstanceLock while they use the slot; the language guards only the first
// initialisation of the static.
std::unique_ptr<Library>& InstanceSlot()
{
    static std::unique_ptr<Library> instance;
    return instance;
}

// Every stored book, for giving their state back after the library file was lost.
std::vector<BookPtr> ReadAllStoredBooks(const QString& databasePath)
{
    std::vector<BookPtr> books;
    try {
        const auto stored = Storage::BooksDatabase(databasePath).ReadAll();
        books.reserve(stored.Rows.size());
        for (const auto& row : stored.Rows)
            books.push_back(row.ToBook());
    } catch (const std::exception& error) {
        // A failed read is not passed on: the caller gets the books converted so far, possibly
        // none.
        qCWarning(lcLibrary) << "Could not read the stored books:" << error.what();
    }
    return books;
}

} // namespace

// ---------------------------------------------------------------- instance

Library& Library::Instance()
{
    // The lock covers the creation, not the use of the returned reference, which dangles once
    // ResetInstance has run.
    std::lock_guard guard(InstanceLock());
    auto& slot = InstanceSlot();
    if (!slot)
        slot = std::make_unique<Library>();
    return *slot;
}

void Library::ResetInstance()
{
    std::lock_guard guard(InstanceLock());
    InstanceSlot().reset();
}

Library::Library() : Shelf(std::make_shared<Model::Shelf>()) {}

Library::~Library() = default;

// The caller must keep the returned locks alive for as long as its operation runs, as Load does
// with its local variable.
QCoro::Task<Library::OperationLocks> Library::BeginOperation()
{
    OperationLocks locks;
    locks.operation = co_await _operationLock.LockAsync();
    // The stop is requested before waiting for the thumbnail lock; the other way round, the
    // request would come only after the holder had finished by itself.
    StopThumbnailsGeneration();
    locks.thumbnails = co_await _thumbnailLoopLock.LockAsync();
    co_return locks;
}

bool Library::IsGeneratingThumbnails() const
{
    std::lock_guard guard(_lockThumbnails);
    return _isGeneratingThumbnails;
}

// Uses the same mutex as IsGeneratingThumbnails, so the flags can be reached from different
// threads.
void Library::DontGenerateThumbnails()
{
    std::lock_guard guard(_lockThumbnails);
    _dontGenerateThumbnails = true;
}

// ---------------------------------------------------------------- loading and saving

QCoro::Task<void> Library::Load(bool refreshFromStorage)
{
    if (!refreshFromStorage && _loaded)
        co_return;
    auto locks = co_await BeginOperation();
    // Checked again because another Load may have finished while this one waited for the locks.
    if (!refreshFromStorage && _loaded)
        co_return;
    co_await LoadFromStorage();
    // Set only when loading did not throw, so that after a failure the next Load tries again.
    _loaded = true;
    ProbeNewNetworkFolders();
}

QCoro::Task<void> Library::LoadFromStorage()
{
    _libraryFileWasDamaged = false;
    bool unreadable = false;
    bool missing = false;
    try {
        auto load = StorageManager::LoadLibrary();
        // If no data comes back and nothing is thrown, the folders and shelves in memory stay as
        // they are.
        const std::optional<Storage::LibraryData> data = co_await std::move(load);
        if (data) {
            std::vector<FolderPtr> folders;
            for (const Folder& folder : data->Folders)
                folders.push_back(std::make_shared<Folder>(folder));
            Folders = std::move(folders);
            if (data->Shelf) {
                auto loadBooks = StorageManager::LoadBooks(data->Shelf->GetAllBooks());
                const std::vector<BookPtr> toRemove = co_await std::move(loadBooks);
                // The new tree replaces the old one only after its books are loaded, so queries
                // made during the wait still see the old tree.
                Shelf = data->Shelf;
                // The library file was readable, so stored books kept from an earlier recovery are
                // no longer needed.
                _recoveredBooks.clear();
                if (!toRemove.empty()) {
                    // Books without a row: drop them from their shelves, no storage to clean.
                    for (const auto& book : toRemove)
                        if (auto shelf = FindShelf(book))
                            std::erase(shelf->Books, book);
                    // Saved at once so that the library file stops naming the dropped books.
                    co_await Save();
                }
            }
        }
    } catch (const FormatException& error) {
        qCWarning(lcLibrary) << "The library file does not read and was moved aside:" << error.what();
        unreadable = true;
    } catch (const FileNotFoundException&) {
        // Moved aside by an earlier load at start-up (the migrations read it first).
        unreadable = StorageManager::TakeLibraryFileDamage();
        // A file reported as damaged does not count as missing: only a missing file can be taken
        // for a first start.
        missing = !unreadable;
    }
    StorageManager::TakeLibraryFileDamage();
    // The recovery runs here, after the handlers, because C++ does not allow co_await inside a
    // catch block.
    if (unreadable || missing)
        co_await RecoverFromUnreadableLibrary(unreadable);
}

// The folders are copied by value, leaving out null entries, while the shelf tree is handed over
// by pointer.
QCoro::Task<void> Library::SaveShelves()
{
    Storage::LibraryData data;
    for (const auto& folder : Folders)
        if (folder)
            data.Folders.push_back(*folder);
    data.Shelf = Shelf;
    auto save = StorageManager::SaveLibrary(std::move(data));
    co_await std::move(save);
}


// Without a readable library file the stored books stay: the folders come back from the
// granted folders (local ones; cloud folders are added again by the user), and the next
// refresh hands each stored book back to the book it finds at the same path.
QCoro::Task<void> Library::RecoverFromUnreadableLibrary(bool damaged)
{
    const QString databasePath = StorageManager::DatabasePath();
    // The path is captured by value because the lambda runs on a pool thread.
    auto work = [databasePath] { return ReadAllStoredBooks(databasePath); };
    auto read = ThreadHelper::RunOnPool(std::move(work));
    const std::vector<BookPtr> stored = co_await std::move(read);
    if (!damaged && stored.empty())
        co_return; // a first start
    _libraryFileWasDamaged = damaged;
    // Raised for a damaged file only and matched by RaiseEndRefresh at the end; a merely missing
    // file is rebuilt without these events.
    if (damaged)
        BeginRefresh.Raise(this);

    QHash<QString, QUuid> folderIdByPath;
    auto readGrants = Platform::FutureAccessListManager::EntriesAsync();
    const auto grants = co_await std::move(readGrants);
    std::vector<FolderPtr> folders;
    for (const QString& path : grants) {
        auto folder = std::make_shared<Folder>(path, FolderType::Local);
        // Keep the id the books carry, so that they still belong to their folder.
        for (const auto& book : stored)
            if (!book->FolderId.isNull() && IsBookInFolder(book->FullPath, path)) {
                // The first stored book with a folder id under this path decides. If there is
                // none, the folder keeps the id it was built with.
                folder->Id = book->FolderId;
                break;
            }
        folders.push_back(std::move(folder));
    }
    // Keyed by full path; when several rows share a path, the first one read is kept.
    _recoveredBooks.clear();
    for (const auto& book : stored)
        if (!_recoveredBooks.contains(book->FullPath))
            _recoveredBooks.insert(book->FullPath, book);
    // Folders and shelf are replaced without an await in between, so no other coroutine on this
    // thread sees new folders with the old shelf. The new shelf is empty until a refresh fills it.
    Folders = std::move(folders);
    Shelf = std::make_shared<Model::Shelf>();
    qCWarning(lcLibrary) << "Library rebuilt from" << Folders.size() << "granted folders;" << stored.size()
                         << "stored books wait for the next refresh";
    if (damaged) {
        RaiseEndRefresh(true, QStringLiteral("The library file could not be read. It was kept aside and the "
                                             "library is being rebuilt from its folders."));
    }
}

QCoro::Task<void> Library::Save()
{
    // Both started in this one step, so the file and the rows show the same tree (each
    // takes its snapshot when it starts; the storage lock keeps them in this order).
    auto shelves = SaveShelves();
    // Stays empty when there is no shelf, in which case only the library file is written.
    std::optional<QCoro::Task<void>> books;
    if (Shelf)
        books.emplace(StorageManager::SaveBooks(Shelf->GetAllBooks()));
    // A failure is held back until both tasks have been awaited, so that an error in one does not
    // end the wait for the other. If both fail, the first error is rethrown and the second is
    // dropped.
    std::exception_ptr failure;
    try {
        co_await std::move(shelves);
    } catch (...) {
        failure = std::current_exception();
    }
    if (books) {
        try {
            co_await std::move(*books);
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

// The caller does not wait for the result; WaitForPendingSaves is the way to wait for a running
// save.
void Library::StartSaveAndSync(bool synchronize)
{
    ThreadHelper::FireAndForget(SaveAndSync(synchronize), "saving the library after a refresh");
}

// At most one save waits behind the running one. If three requests arrive during a save, the first
// queues and the other two join it, so one more save follows. The flags have no mutex, so the
// calls are expected on one thread.
QCoro::Task<void> Library::SaveAndSync(bool synchronize)
{
    if (_saveQueued) {
        // The queued save reads the tree when it starts, so it covers this request.
        _syncQueued = _syncQueued || synchronize;
        co_return;
    }
    _saveQueued = true;
    _syncQueued = synchronize;
    auto lock = co_await _saveLock.LockAsync();
    // Cleared before saving: a request that arrives from now on may carry changes this save's
    // snapshot lacks, so it must queue a save of its own.
    _saveQueued = false;
    // Read only after the wait, so it includes the wishes of requests that joined meanwhile.
    const bool sync = std::exchange(_syncQueued, false);
    co_await Save();
    if (sync) {
        // Runs after the save and still under the save lock. If the save throws, there is no
        // synchronisation.
        auto syncTask = Storage::CloudServices::Sync()->SynchronizeLocal(true);
        co_await std::move(syncTask);
    }
}

QCoro::Task<void> Library::WaitForPendingSaves()
{
    // Taking the lock is the whole wait, and it is released on return. A direct call of Save, as
    // in LoadFromStorage, does not hold this lock and is not waited for.
    auto lock = co_await _saveLock.LockAsync();
}

// ---------------------------------------------------------------- queries on books

std::vector<BookPtr> Library::GetAllBooks() const
{
    return Shelf ? Shelf->GetAllBooks() : std::vector<BookPtr>{};
}

BookPtr Library::FindBook(const QUuid& bookId) const
{
    if (!Shelf)
        return nullptr;
    return Shelf->GetFirstBookThatMatches([&](const Book& b) { return b.Id == bookId; });
}

BookPtr Library::GetBookById(const QUuid& id) const
{
    return FindBook(id);
}

LibraryItem Library::GetItemById(const QUuid& id) const
{
    return Shelf ? Shelf->GetItemById(id) : LibraryItem{};
}

BookPtr Library::GetRandomBook(const BookPredicate& predicate) const
{
    if (!Shelf)
        return nullptr;
    const auto books = Shelf->GetAllBooks(predicate);
    if (books.empty())
        return nullptr;
    std::mt19937 generator(static_cast<std::mt19937::result_type>(std::random_device{}()));
    // Both bounds are inclusive, hence size() - 1; the check for an empty list above keeps that
    // from wrapping round.
    std::uniform_int_distribution<size_t> pick(0, books.size() - 1);
    return books[pick(generator)];
}

std::vector<BookPtr> Library::GetLastReadBooks() const
{
    if (!Shelf)
        return {};
    const bool showHidden = Settings::Instance().ShowHiddenElements;
    auto started = [showHidden](const Book& b) {
        // CurrentPage counts from 0: of 10 pages, a book at 8 stays in the list and one at 9, the
        // last page, does not.
        if (!b.DateLastRead || b.PageCount <= 0 || b.CurrentPage >= b.PageCount - 1)
            return false;
        // A stored status takes precedence over the position, so a book marked as completed is
        // left out even at page 3 of 10.
        const bool completed = b.StoredStatus() ? *b.StoredStatus() == BookStatus::Completed
                                                : b.CurrentPage == b.PageCount - 1;
        return !completed && (showHidden || !b.IsHidden);
    };
    auto books = Shelf->GetAllBooks(started);
    // Latest read first. The filter has made sure that the dates are set, and books with equal
    // dates keep their order in the tree.
    StableSort(books.begin(), books.end(), [](const BookPtr& a, const BookPtr& b) {
        if (*a->DateLastRead == *b->DateLastRead)
            return 0;
        return *a->DateLastRead > *b->DateLastRead ? -1 : 1;
    });
    return books;
}

BookPtr Library::GetNeighbourBook(const BookPtr& book, int step)
{
    if (!book)
        return nullptr;
    ShelfPtr shelf = FindShelf(book);
    if (!shelf)
        return nullptr;
    const auto& view = Settings::Instance().CurrentSmartView;
    if (view) {
        // With a smart view active, the neighbours come from its filtered shelf. The book's own id
        // is passed along; if the result still lacks the book, the search below ends in null.
        shelf = view->GetFilteredShelf(shelf, QList<QUuid>{book->Id});
        if (!shelf)
            return nullptr;
    }
    // A sorted copy: the shelf keeps its own order, and the lists bound to it with it.
    std::vector<BookPtr> books = shelf->Books;
    Helpers::NaturalSortComparer::SortBy(books, [](const BookPtr& b) { return b->FriendlyName; });
    const auto found = std::find_if(books.begin(), books.end(), [&](const BookPtr& b) { return b->Id == book->Id; });
    if (found == books.end())
        return nullptr;
    const auto index = std::distance(books.begin(), found) + step;
    // There is no wrap-around: a step of -1 from the first book gives index -1 and so null.
    if (index < 0 || index >= static_cast<std::ptrdiff_t>(books.size()))
        return nullptr;
    return books[static_cast<size_t>(index)];
}

BookPtr Library::GetNextBook(const BookPtr& book)
{
    return GetNeighbourBook(book, 1);
}

BookPtr Library::GetPrevBook(const BookPtr& book)
{
    return GetNeighbourBook(book, -1);
}

int Library::GetAllBooksInFolder(const Folder& folder) const
{
    if (!Shelf)
        return 0;
    return static_cast<int>(
        Shelf->GetAllBooks([&](const Book& b) { return IsBookInFolder(b.FullPath, folder.FullPath); }).size());
}

// The book is taken by value so that the coroutine keeps it alive while suspended. The first
// folder in list order that contains the book wins, which matters when folders are nested.
QCoro::Task<QString> Library::GetRootFolder(BookPtr book) const
{
    if (!book)
        co_return QString();
    for (const auto& folder : Folders) {
        if (!folder || !IsBookInFolder(book->FullPath, folder->FullPath))
            continue;
        auto lookup = Platform::FutureAccessListManager::GetFolder(folder->FullPath, true);
        co_return co_await std::move(lookup);
    }
    co_return QString();
}

// ---------------------------------------------------------------- queries on shelves

ShelfPtr Library::FindShelf(const BookPtr& book, const ShelfPtr& fromShelf) const
{
    const ShelfPtr start = fromShelf ? fromShelf : Shelf;
    if (!start || !book || book->IsIsolatedFile())
        return nullptr;
    // Books are matched by id, not by pointer, and a shelf's own books are searched before its
    // child shelves.
    for (const auto& b : start->Books)
        if (b && b->Id == book->Id)
            return start;
    // A null child must be skipped: passed on as fromShelf it would stand for the root, and the
    // search would start over without end.
    for (const auto& child : start->Shelves)
        if (child)
            if (auto found = FindShelf(book, child))
                return found;
    return nullptr;
}

ShelfPtr Library::FindShelf(const QUuid& shelfId, const ShelfPtr& shelf) const
{
    const ShelfPtr start = shelf ? shelf : Shelf;
    if (!start)
        return nullptr;
    if (start->Id == shelfId)
        return start;
    // The null check matters here too, since a null shelf means the root.
    for (const auto& child : start->Shelves)
        if (child)
            if (auto found = FindShelf(shelfId, child))
                return found;
    return nullptr;
}

ShelfPtr Library::FindParentShelf(const ShelfPtr& shelf) const
{
    return FindParentShelf(shelf, Shelf);
}

ShelfPtr Library::FindParentShelf(const ShelfPtr& shelf, const ShelfPtr& topShelf)
{
    if (!shelf || !topShelf)
        return nullptr;
    // Compares pointers, not ids, so the caller must pass the shelf object from the tree. The top
    // shelf itself has no parent and gives null.
    for (const auto& child : topShelf->Shelves)
        if (child == shelf)
            return topShelf;
    for (const auto& child : topShelf->Shelves)
        if (auto found = FindParentShelf(shelf, child))
            return found;
    return nullptr;
}

// Follows shelf names down from the root, whose own name is not part of the path: "A/B" is child B
// of child A. Empty pieces are skipped, so "/" gives the root as well. A name that is not found
// throws.
ShelfPtr Library::GetShelf(const QString& path) const
{
    if (path.isEmpty())
        return Shelf;
    ShelfPtr current = Shelf;
    for (const QString& part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (!current)
            break;
        const auto found = std::find_if(current->Shelves.begin(), current->Shelves.end(),
                                        [&](const ShelfPtr& s) { return s && s->Name == part; });
        if (found == current->Shelves.end())
            throw ArgumentException(("No shelf at the path " + path).toStdString(), "path");
        current = *found;
    }
    return current;
}

QString Library::GetShelfPath(const ShelfPtr& shelf) const
{
    return GetShelfPath(Shelf, shelf);
}

// A null result means that the shelf is not below rootShelf, while an empty one is a match without
// a name. The recursion depends on that difference.
QString Library::GetShelfPath(const ShelfPtr& rootShelf, const ShelfPtr& shelfToFind) const
{
    if (!rootShelf || !shelfToFind)
        return QString();
    // A shelf without a name gives an empty but non-null string, so that the caller still sees a
    // match.
    if (rootShelf->Id == shelfToFind->Id)
        return Shelf && rootShelf->Id == Shelf->Id ? QStringLiteral("/") : (rootShelf->Name.isNull() ? QStringLiteral("") : rootShelf->Name);
    for (const auto& child : rootShelf->Shelves) {
        const QString path = GetShelfPath(child, shelfToFind);
        // With an unnamed root, shelf "B" inside "A" comes back as "B", then "A/B", then "/A/B".
        if (!path.isNull())
            return rootShelf->Name + QLatin1Char('/') + path;
    }
    return QString();
}

// ---------------------------------------------------------------- path tests

bool Library::IsBookInFolder(const QString& bookPath, const QString& folderPath)
{
    return Helpers::CustomPath::IsInFolder(bookPath, folderPath);
}

bool Library::IsFolderInFolder(const QString& folder1Path, const QString& folder2Path)
{
    return Helpers::CustomPath::IsInFolder(folder1Path, folder2Path);
}

namespace {

// Probing can block on a slow network, so it runs on the pool; the answers are recorded once the
// whole list is done.
QCoro::Task<void> ProbeAndStore(QStringList folders)
{
    auto probe = [](QStringList list) {
        QList<QPair<QString, bool>> states;
        for (const QString& folder : list)
            states.append({folder, Helpers::CustomPath::ProbeNetworkFileSystem(folder)});
        return states;
    };
    const auto states = co_await ThreadHelper::RunOnPool(probe, std::move(folders));
    for (const auto& [folder, isNetwork] : states)
        Helpers::CustomPath::SetNetworkState(folder, isNetwork);
}

} // namespace

void Library::ProbeNewNetworkFolders() const
{
    QStringList local;
    // Only local folders with a path are handed over; cloud folders have no file system to probe.
    for (const auto& folder : Folders)
        if (folder && folder->FolderType == FolderType::Local && !folder->FullPath.isEmpty())
            local << folder->FullPath;
    // Once per folder, on the pool: the answer then serves every book of the folder.
    const QStringList undecided = Helpers::CustomPath::SetLibraryFolders(local);
    if (!undecided.isEmpty())
        ThreadHelper::FireAndForget(ProbeAndStore(undecided), "network folders");
}

void Library::RaiseEndRefresh(bool hasChanges, const QString& error)
{
    // Done before the event so that the new folder list is registered when listeners run. The
    // probes themselves may still be under way then.
    ProbeNewNetworkFolders();
    LibraryRefreshEndEventArgs end(hasChanges);
    end.Error = error;
    EndRefresh.Raise(this, end);
}

} // namespace Quillbeck::Vellix::Model
