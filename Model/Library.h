#pragma once
#include "Framework/Utils/AsyncMutex.h"
#include "Model/Folder.h"
#include "Model/Helpers/ImageHelper.h"
#include "Model/LibraryEventArgs.h"
#include "Model/Shelf.h"
#include "Model/Storage/BaseFolder.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <QString>
#include <QUuid>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace Quillbeck::Vellix::Model {

using FolderPtr = std::shared_ptr<Folder>;
struct ThumbnailPass;

// The library: the folders the user added and the tree of shelves and books that mirrors
// them. One main-thread object; events are raised on the main thread, synchronously.
//
// Refreshes and folder operations (add, remove, clear, book and shelf removals, loading)
// run one at a time: a second request waits for the first to end. Each such operation
// stops the thumbnail loop first and waits for it to end (the thumbnail loop is one more
// operation), and always ends with its end event, also after a failure
// (LibraryRefreshEndEventArgs::Error tells it), before the failure reaches the caller.
// The save that ends a refresh runs on by itself; WaitForPendingSaves awaits it (quit).
class Library
{
public:
    using ThumbnailSize = Helpers::ImageHelper::ThumbnailSize;
    static constexpr int32_t MaxFailedThumbnailCount = 4;
    // A thumbnail that takes longer fails with TimeoutException (the work runs on).
    static constexpr int ThumbnailTimeoutMs = 20000;
    // Books of one shelf whose thumbnails the loop makes at the same time: two per thread of
    // the low-priority pool and two more, so that a thread that finishes a book finds the
    // next one queued while the main thread completes and writes the last ones (the pool's
    // nice value keeps the window first). A book waiting in the queue holds no memory.
    static int ThumbnailsInFlight();
    // The loop stores the new thumbnail flags of at least this many books in one transaction,
    // and starts such a transaction at most once in this many milliseconds: it holds the
    // storage lock, and so every thumbnail write, while the database syncs. The rest are
    // stored when the loop ends (a flag lost in a crash only makes that thumbnail again).
    static constexpr size_t ThumbnailSaveBatch = 50;
    static constexpr int ThumbnailSaveIntervalMs = 1000;

    // The single library, created on first use. Main thread.
    static Library& Instance();
    // Drops the instance so that the next Instance() builds a new one that loads again
    // (tests, restart). Nothing of the old one may still be running.
    static void ResetInstance();

    Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
    ~Library();

    // The library folders, in the order they were added.
    std::vector<FolderPtr> Folders;
    // The root shelf.
    ShelfPtr Shelf;
    // The shelf the user looks at; kept for the pages, never used here.
    ShelfPtr CurrentShelf;

    LibraryThumbnailEvent ThumbnailGenerated;
    LibraryEvent BeginAddFolder;
    LibraryEvent BeginRefresh;
    LibraryRefreshUpdatedEvent UpdateRefresh;
    LibraryRefreshEndEvent EndRefresh;
    LibraryRefreshEndEvent EndBackgroundRefresh;
    // A background refresh begins (the foreground one raises BeginRefresh).
    LibraryEvent BeginBackgroundRefresh;
    LibraryEvent BeginGenerateThumbnails;
    LibraryEvent EndGenerateThumbnails;

    // --- state, loading and saving (Library.cpp) ---
    // Loads folders, shelves and books when asked or when there is no root shelf. A library
    // file that does not read has been moved aside by the storage: the books database and
    // the downloads are kept, the folders come back from the granted folders, and the next
    // refresh rebuilds the tree, giving each book found again its stored state by path.
    QCoro::Task<void> Load(bool refreshFromStorage);
    // The library file and every book.
    QCoro::Task<void> Save();
    // The library file only.
    QCoro::Task<void> SaveShelves();
    // Completes when every save started so far (the ones that end refreshes) is done.
    QCoro::Task<void> WaitForPendingSaves();

    const std::vector<FolderPtr>& GetFolders() const { return Folders; }
    ShelfPtr GetTopShelf() const { return Shelf; }
    bool IsEmpty() const { return Folders.empty(); }
    bool IsGeneratingThumbnails() const;
    // From BeginBackgroundRefresh until just before EndBackgroundRefresh.
    bool IsBackgroundRefreshing() const { return _isBackgroundRefreshing; }
    void DontGenerateThumbnails();
    // The last load met a library file that did not read (it was moved aside).
    bool LibraryFileWasDamaged() const { return _libraryFileWasDamaged; }

    // --- queries (Library.cpp) ---
    std::vector<BookPtr> GetAllBooks() const;
    BookPtr FindBook(const QUuid& bookId) const;
    BookPtr GetBookById(const QUuid& id) const;
    LibraryItem GetItemById(const QUuid& id) const;
    BookPtr GetRandomBook(const BookPredicate& predicate = {}) const;
    // Started, not finished, newest DateLastRead first; hidden ones only when shown.
    std::vector<BookPtr> GetLastReadBooks() const;
    BookPtr GetNextBook(const BookPtr& book);
    BookPtr GetPrevBook(const BookPtr& book);
    int GetAllBooksInFolder(const Folder& folder) const;
    // The granted library folder that holds the book; empty when none does.
    QCoro::Task<QString> GetRootFolder(BookPtr book) const;

    ShelfPtr FindShelf(const BookPtr& book, const ShelfPtr& fromShelf = {}) const;
    ShelfPtr FindShelf(const QUuid& shelfId, const ShelfPtr& shelf = {}) const;
    ShelfPtr FindParentShelf(const ShelfPtr& shelf) const;
    // Below topShelf; nothing when either is missing.
    static ShelfPtr FindParentShelf(const ShelfPtr& shelf, const ShelfPtr& topShelf);
    // The shelf at a "/"-separated path of names; the root for an empty path. Fails with
    // ArgumentException when a name is missing.
    ShelfPtr GetShelf(const QString& path) const;
    // "/" for the root; nothing for a shelf outside the tree.
    QString GetShelfPath(const ShelfPtr& shelf) const;
    // The names from rootShelf down to shelfToFind joined by "/"; "/" for the library root.
    QString GetShelfPath(const ShelfPtr& rootShelf, const ShelfPtr& shelfToFind) const;

    // CustomPath::IsInFolder: whole path components, case-sensitive; a folder counts as
    // inside itself.
    static bool IsBookInFolder(const QString& bookPath, const QString& folderPath);
    static bool IsFolderInFolder(const QString& folder1Path, const QString& folder2Path);

    // --- refresh and merge (LibraryRefresh.cpp) ---
    QCoro::Task<void> Refresh();
    QCoro::Task<void> BackgroundRefresh();
    // The shelf at `path` (as GetShelfPath makes it): its own books and its set of direct
    // sub-shelves.
    QCoro::Task<void> Refresh(QString path);

    // --- folders and removals (LibraryFolders.cpp) ---
    // Fails with FolderAlreadyPresentException, before any event, when the folder lies in
    // a library folder. Library folders inside the new one give way to it; their books
    // keep their state.
    QCoro::Task<void> AddFolderToLibrary(Storage::BaseFolderPtr folder);
    // Fails with ArgumentException "Can not find a folder with this id in the library".
    QCoro::Task<void> RemoveFolderFromLibrary(QUuid id);
    QCoro::Task<void> Clear();
    // With removeFromDevice: a local book's own file (only inside a granted library
    // folder) goes to the trash; a remote book loses its downloaded copy only. The book
    // must be in the library (ArgumentException otherwise); files go last.
    QCoro::Task<void> RemoveBook(BookPtr book, bool removeFromDevice);
    QCoro::Task<void> RemoveShelf(ShelfPtr shelf, bool removeFromDevice);

    // --- thumbnails (LibraryThumbnails.cpp) ---
    // One book's small thumbnail (after its download); nothing is written for a book that
    // leaves the tree meanwhile.
    QCoro::Task<void> GenerateThumbnail(BookPtr book);
    // The loop over a shelf's missing small thumbnails. It starts once no operation runs
    // (nor another loop), keeps ThumbnailsInFlight() books in flight, and ends early on a
    // stop requested after this call.
    QCoro::Task<void> GenerateThumbnails(ShelfPtr shelf);
    // Asks the loops called so far to stop before their next book.
    void StopThumbnailsGeneration();
    // Makes and saves the book's thumbnail of that size when it has none; fails with
    // TimeoutException after ThumbnailTimeoutMs.
    static QCoro::Task<void> GenerateAndSaveThumbnail(BookPtr book, ThumbnailSize size);

private:
    struct MergeContext;
    using ScanFunction = std::function<QCoro::Task<ShelfPtr>(Storage::BaseFolder&)>;

    // Library.cpp
    QCoro::Task<void> LoadFromStorage();
    QCoro::Task<void> RecoverFromUnreadableLibrary(bool damaged);
    QCoro::Task<void> SaveAndSync(bool synchronize);
    void StartSaveAndSync(bool synchronize);
    BookPtr GetNeighbourBook(const BookPtr& book, int step);

    // LibraryRefresh.cpp
    QCoro::Task<void> RefreshLocked(bool isBackground);
    QCoro::Task<void> RefreshPartialLocked(QString path, bool isBackground);
    QCoro::Task<ShelfPtr> ScanFolder(FolderPtr folder, bool isBackground, bool forwardProgress, ScanFunction scan,
                                     QSet<const Book*> existing);
    static QCoro::Task<bool> TryGetAvailability(Storage::BaseFolder& source, FolderPtr folder);
    bool MergeShelves(Model::Shelf& virtualShelf, const Model::Shelf& fsShelf, MergeContext& context);
    QCoro::Task<bool> MergeShelvesPartial(QString path, ShelfPtr virtualShelf, ShelfPtr fsShelf,
                                          std::shared_ptr<MergeContext> context);
    QCoro::Task<ShelfPtr> GetShelfContent(QString path);
    bool MergeBooks(Model::Shelf& virtualShelf, const Model::Shelf& fsShelf, MergeContext& context);
    bool PruneVanishedShelf(Model::Shelf& shelf, MergeContext& context);
    void AddShelf(Model::Shelf& destShelf, const Model::Shelf& sourceShelf, MergeContext& context);
    BookPtr TakeKnownBook(const BookPtr& scanned, const Model::Shelf& destShelf, MergeContext& context);
    QCoro::Task<void> FinishMerge(std::shared_ptr<MergeContext> context);
    std::shared_ptr<MergeContext> StartMerge() const;
    bool BelongsToUnavailableFolder(const Book& book) const;
    // A book missing from the scan stays when its folder or sub-folder could not be read.
    bool KeptWhenVanished(const Book& book, const MergeContext& context) const;
    void RaiseEnd(bool isBackground, bool hasChanges, const QString& error);

    // Tells CustomPath the library's local folders and has the new ones probed on the pool.
    void ProbeNewNetworkFolders() const;

    // LibraryFolders.cpp
    QCoro::Task<void> RemoveFolderLocked(QUuid id);
    QCoro::Task<void> ClearLocked();
    // Every refresh and folder operation ends with this, also after a failure (`error`).
    void RaiseEndRefresh(bool hasChanges, const QString& error = {});
    bool BelongsToFolder(const Book& book, const Folder& folder) const;
    BookPtr FindBookInThisFolder(const Folder& folder) const;
    QCoro::Task<void> RemoveAnythingThatContainsThisBook(BookPtr book, FolderPtr folder);
    QCoro::Task<void> RemoveFromDevice(std::vector<BookPtr> books);
    // Failures are logged: a grant left over does no harm.
    static QCoro::Task<void> ReleaseGrants(QStringList folderPaths);

    // LibraryThumbnails.cpp
    // With saveBook false the caller saves the book (the loop saves its books in batches).
    // With `stillWanted`, asked on the main thread once the storage lock is held, nothing is
    // written (file, flag or row) for a book that is no longer wanted.
    // With `pass`, the books of a loop share scratch memory and grouped file writes.
    static QCoro::Task<void> GenerateAndSaveThumbnailTask(BookPtr book, ThumbnailSize size, bool saveBook,
                                                          std::function<bool()> stillWanted = {},
                                                          std::shared_ptr<ThumbnailPass> pass = {});
    QCoro::Task<void> GenerateThumbnailsLoop(ShelfPtr shelf, uint64_t stopsAtCall);
    QCoro::Task<bool> ThumbnailOfLoopBook(BookPtr book, std::vector<BookPtr>& toSave,
                                          std::shared_ptr<ThumbnailPass> pass);
    bool StopRequestedSince(uint64_t stopsAtCall) const;
    // The very object is in the library's tree now.
    bool IsInTree(const BookPtr& book) const;
    std::function<bool()> StillInTree(BookPtr book) const;

    struct OperationLocks
    {
        Framework::Utils::AsyncMutex::Lock operation;
        Framework::Utils::AsyncMutex::Lock thumbnails;
    };
    // Every refresh and folder operation starts here: one at a time, and not before the
    // thumbnail loop has stopped, with its books in flight finished; a loop started meanwhile
    // waits for the operation's end.
    QCoro::Task<OperationLocks> BeginOperation();

    mutable std::mutex _lockThumbnails;
    bool _isGeneratingThumbnails = false;
    // Stop requests so far: a loop stops when one comes after it was called (so a request
    // never reaches a loop started later).
    uint64_t _stopThumbnails = 0;
    bool _dontGenerateThumbnails = false;
    int32_t _booksCurrent = 0;

    // One refresh or folder operation at a time.
    Framework::Utils::AsyncMutex _operationLock;
    // Held by a running thumbnail loop and by every operation.
    Framework::Utils::AsyncMutex _thumbnailLoopLock;
    // Gone with the library: late thumbnail work asks it before it looks at the tree.
    std::shared_ptr<const bool> _alive = std::make_shared<const bool>(true);
    // Saves that end refreshes, in order; a save queued behind a running one is enough for
    // any number of later requests.
    Framework::Utils::AsyncMutex _saveLock;
    bool _saveQueued = false;
    bool _syncQueued = false;

    bool _isBackgroundRefreshing = false;
    bool _libraryFileWasDamaged = false;
    // A load has completed; the root shelf exists from the start, so it cannot tell.
    bool _loaded = false;
    // Stored books that a damaged library file no longer names, by FullPath: the next
    // refresh gives them back to the books it finds at those paths.
    QHash<QString, BookPtr> _recoveredBooks;
};

} // namespace Quillbeck::Vellix::Model
