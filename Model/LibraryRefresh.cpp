/*
 * Brings the library tree in line with its folders: each folder is scanned into a shelf tree of
 * its own, the scans are joined, and the result is merged into the library's tree. Shelves are
 * matched by name and books by FullPath, and a match keeps the existing object with its state. The
 * full refresh and the refresh of one shelf share ScanFolder, MergeBooks and AddShelf, and a
 * MergeContext that StartMerge fills and FinishMerge settles by deleting the stored data of books
 * not found again. What could not be read counts as unknown, not as gone. The Locked methods
 * expect the operation locks to be held.
 */
#include "Model/Library.h"

#include "Framework/Utils/Event.h"
#include "Framework/Utils/Exceptions.h"
#include "Model/Helpers/ColorsManager.h"
#include "Model/Storage/StorageManager.h"

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcLibrary)

namespace Quillbeck::Vellix::Model {

using namespace Framework::Utils;
using Helpers::ColorsManager;
using Storage::BaseFolder;
using Storage::StorageManager;

// What one merge learns and defers: the books of the library before it (a book found again
// at another place of the tree keeps its identity and state), and the books that left the
// tree, removed from storage once the whole merge is done.
struct Library::MergeContext
{
    // The first book met for each FullPath; a later one with the same path appears only in
    // `owner`.
    QHash<QString, BookPtr> knownByPath;
    // Weak, so that the index does not keep alive a shelf that the merge removes; the lookup then
    // yields null.
    QHash<const Book*, std::weak_ptr<Model::Shelf>> owner;
    // Known books that already have a new place: they are not handed out twice, and FinishMerge
    // leaves their stored data alone.
    QSet<const Book*> taken;
    // May hold books that are taken again later in the same merge, so only FinishMerge can tell
    // which are really gone.
    std::vector<BookPtr> vanished;
    // Sub-folders that the scans could not list: what lies below them stays as it is.
    QStringList unlisted;
};

namespace {

void Index(const ShelfPtr& shelf, QHash<QString, BookPtr>& byPath, QHash<const Book*, std::weak_ptr<Shelf>>& owner)
{
    // A shelf's own books come before its sub-shelves, so for a path that occurs in both, the
    // upper book is the one indexed.
    for (const auto& book : shelf->Books) {
        if (!book)
            continue;
        if (!byPath.contains(book->FullPath))
            byPath.insert(book->FullPath, book);
        owner.insert(book.get(), shelf);
    }
    for (const auto& child : shelf->Shelves)
        if (child)
            Index(child, byPath, owner);
}

// A partial scan can return the library's own Book objects, listed in `existing`, whose id must
// not change. The full scan passes an empty set, so each book found gets the folder's id.
void SetFolderIdOnNewBooks(const Shelf& shelf, const QUuid& folderId, const QSet<const Book*>& existing)
{
    for (const auto& book : shelf.Books)
        if (book && !existing.contains(book.get()))
            book->FolderId = folderId;
    for (const auto& child : shelf.Shelves)
        if (child)
            SetFolderIdOnNewBooks(*child, folderId, existing);
}

// Joins one folder's scan into the scans of the folders before it. Books are told apart by
// FullPath, as in the merge: two folders may well hold files of the same name on one shelf.
void JoinScanned(Shelf& into, const Shelf& content)
{
    for (const auto& book : content.Books) {
        if (!book)
            continue;
        // /a/Novels/x.epub and /b/Novels/x.epub both end up on the shelf Novels; the same full
        // path found twice is added once, and the earlier scan wins.
        const bool present = std::any_of(into.Books.begin(), into.Books.end(),
                                         [&](const BookPtr& b) { return b && b->FullPath == book->FullPath; });
        if (!present)
            into.Books.push_back(book);
    }
    for (const auto& child : content.Shelves) {
        if (!child)
            continue;
        const auto existing = std::find_if(into.Shelves.begin(), into.Shelves.end(),
                                           [&](const ShelfPtr& s) { return s && s->Name == child->Name; });
        // A shelf with a new name is taken over as the same object, not copied, so later scans of
        // that name are joined into it directly.
        if (existing == into.Shelves.end())
            into.Shelves.push_back(child);
        else if (*existing != child)
            JoinScanned(**existing, *child);
    }
}

void CollectUnlisted(const Shelf& shelf, QStringList& into)
{
    into << shelf.UnlistedPaths;
    for (const auto& child : shelf.Shelves)
        if (child)
            CollectUnlisted(*child, into);
}

// For these services MergeBooks accepts that a book at an unchanged FullPath comes back with a new
// file name.
bool IsCloudIdentified(FolderType type)
{
    return type == FolderType::OneDrive || type == FolderType::GoogleDrive;
}

} // namespace

// ---------------------------------------------------------------- entries

QCoro::Task<void> Library::Refresh()
{
    auto locks = co_await BeginOperation();
    co_await RefreshLocked(false);
}

QCoro::Task<void> Library::BackgroundRefresh()
{
    auto locks = co_await BeginOperation();
    co_await RefreshLocked(true);
}

// The path is passed by value because the coroutine may wait for the locks long after the caller's
// string is gone.
QCoro::Task<void> Library::Refresh(QString path)
{
    auto locks = co_await BeginOperation();
    co_await RefreshPartialLocked(std::move(path), false);
}

void Library::RaiseEnd(bool isBackground, bool hasChanges, const QString& error)
{
    ProbeNewNetworkFolders();
    LibraryRefreshEndEventArgs args(hasChanges);
    args.Error = error;
    if (isBackground) {
        // Lowered before the event, so that a handler which asks finds no background refresh
        // running.
        _isBackgroundRefreshing = false;
        EndBackgroundRefresh.Raise(this, args);
    }
    else
        EndRefresh.Raise(this, args);
}

// ---------------------------------------------------------------- full refresh

QCoro::Task<void> Library::RefreshLocked(bool isBackground)
{
    // Begin and end events come in pairs: with no folders the work is skipped and both are still
    // raised, and a caught failure is kept until the end event has been raised.
    if (!isBackground) {
        BeginRefresh.Raise(this);
    } else {
        _isBackgroundRefreshing = true;
        BeginBackgroundRefresh.Raise(this);
    }
    bool changed = false;
    std::exception_ptr failure;
    QString error;
    try {
        if (!Folders.empty()) {
            StopThumbnailsGeneration();
            if (!Shelf)
                Shelf = std::make_shared<Model::Shelf>();
            // All folders are scanned into a separate tree before the library's tree is touched.
            // Merging folder by folder would make the books of the other folders look vanished
            // each time.
            auto scanned = std::make_shared<Model::Shelf>();
            QStringList unlisted;
            // Decides whether _recoveredBooks can be dropped. While a folder or sub-folder cannot
            // be read, its recovered books have had no chance to be found and wait for a later
            // refresh.
            bool allAvailable = true;
            for (size_t i = 0; i < Folders.size(); ++i) {
                FolderPtr folder = Folders[i];
                auto scanTask = ScanFolder(
                    folder, isBackground, !isBackground,
                    [isBackground](BaseFolder& source) { return source.GetFolderContent(isBackground); }, {});
                ShelfPtr content = co_await std::move(scanTask);
                if (content)
                    {
                    // Has to come before JoinScanned, which carries over books and shelves but not
                    // the UnlistedPaths of shelves it joins.
                    CollectUnlisted(*content, unlisted);
                    JoinScanned(*scanned, *content);
                }
                allAvailable = allAvailable && folder->Available;
            }
            if (UpdateRefresh.HasHandlers())
                UpdateRefresh.Raise(this, LibraryRefreshUpdatedEventArgs(LibraryRefreshStatus::Merging, 0, 0));
            _booksCurrent = Shelf->AllBooksCount();
            // Nothing waits between here and the end of MergeShelves, so the index matches the
            // tree and other main-thread code never sees it half merged.
            auto context = StartMerge();
            context->unlisted = std::move(unlisted);
            // Set before FinishMerge runs, so that a failure while deleting stored books still
            // reports the change of the tree.
            changed = MergeShelves(*Shelf, *scanned, *context);
            co_await FinishMerge(context);
            if (allAvailable && context->unlisted.isEmpty())
                _recoveredBooks.clear();
            StartSaveAndSync(!isBackground);
        }
    } catch (const std::exception& e) {
        failure = std::current_exception();
        error = QString::fromUtf8(e.what());
        qCWarning(lcLibrary) << "Refresh failed:" << e.what();
    }
    RaiseEnd(isBackground, changed, error);
    if (failure)
        std::rethrow_exception(failure);
}

// Turns an exception into false, so that one unreachable folder does not end the refresh of the
// others.
QCoro::Task<bool> Library::TryGetAvailability(BaseFolder& source, FolderPtr folder)
{
    try {
        auto test = source.TryGetAvailability(folder);
        co_return co_await std::move(test);
    } catch (const std::exception& e) {
        // Offline, a grant that is gone, a drive that does not answer: not reachable now.
        qCInfo(lcLibrary) << "Folder" << folder->FullPath << "is not available:" << e.what();
        co_return false;
    }
}

// A folder that could not be read gives null with Available set to false, and KeptWhenVanished
// then keeps its books. An empty shelf from an available folder is a real answer and lets the
// folder's books go.
QCoro::Task<ShelfPtr> Library::ScanFolder(FolderPtr folder, bool isBackground, bool forwardProgress,
                                          ScanFunction scan, QSet<const Book*> existing)
{
    if (!folder)
        co_return ShelfPtr();
    Storage::BaseFolderPtr source = BaseFolder::GetStorageFolder(*folder);
    if (!source) {
        folder->Available = false;
        co_return ShelfPtr();
    }
    folder->Available = co_await TryGetAvailability(*source, folder);
    if (!folder->Available)
        co_return ShelfPtr();
    // Declared out here because a subscription inside the if would be destroyed before the scan
    // starts.
    EventSubscription forward;
    if (forwardProgress && UpdateRefresh.HasHandlers())
        forward = EventSubscription(source->UpdateRefresh,
                                    [this](BaseFolder*, const LibraryRefreshUpdatedEventArgs& args) {
                                        UpdateRefresh.Raise(this, args);
                                    });
    ShelfPtr content;
    try {
        auto scanTask = scan(*source);
        content = co_await std::move(scanTask);
    } catch (const std::exception& e) {
        // A folder that fails half-way keeps what the library has of it, as when offline.
        qCWarning(lcLibrary) << "Scanning" << folder->FullPath << "failed:" << e.what();
        folder->Available = false;
        co_return ShelfPtr();
    }
    if (!content)
        co_return ShelfPtr();
    Q_UNUSED(isBackground);
    SetFolderIdOnNewBooks(*content, folder->Id, existing);
    // Asked again after the scan: a drive or connection lost meanwhile could have given a short
    // list without an exception, and merging that would drop the books it lacks.
    folder->Available = co_await TryGetAvailability(*source, folder);
    if (!folder->Available)
        co_return ShelfPtr();
    co_return content;
}

// ---------------------------------------------------------------- partial refresh

QCoro::Task<void> Library::RefreshPartialLocked(QString path, bool isBackground)
{
    if (!isBackground)
        BeginRefresh.Raise(this);
    bool changed = false;
    std::exception_ptr failure;
    QString error;
    try {
        // Throws when a name in the path is missing; inside the try, so that the end event is
        // still raised.
        ShelfPtr currentShelf = GetShelf(path);
        if (!Folders.empty() && currentShelf) {
            StopThumbnailsGeneration();
            auto scanned = std::make_shared<Model::Shelf>();
            QStringList unlisted;
            // Books the scan hands back from the library's own shelf keep their folder.
            QSet<const Book*> existing;
            for (const auto& book : currentShelf->GetAllBooks())
                existing.insert(book.get());
            for (size_t i = 0; i < Folders.size(); ++i) {
                FolderPtr folder = Folders[i];
                auto scanTask = ScanFolder(
                    folder, isBackground, !isBackground,
                    [path, currentShelf, isBackground](BaseFolder& source) {
                        return source.GetFolderContentPartial(path, false, currentShelf, isBackground);
                    },
                    existing);
                ShelfPtr content = co_await std::move(scanTask);
                if (content) {
                    CollectUnlisted(*content, unlisted);
                    JoinScanned(*scanned, *content);
                }
            }
            if (UpdateRefresh.HasHandlers())
                UpdateRefresh.Raise(this, LibraryRefreshUpdatedEventArgs(LibraryRefreshStatus::Merging, 0, 0));
            _booksCurrent = Shelf->AllBooksCount();
            auto context = StartMerge();
            context->unlisted = std::move(unlisted);
            auto merge = MergeShelvesPartial(path, currentShelf, scanned, context);
            changed = co_await std::move(merge);
            // _recoveredBooks is not cleared after this, unlike in the full refresh: only one
            // shelf was scanned, so the other recovered books have not been looked for yet.
            co_await FinishMerge(context);
            StartSaveAndSync(true);
        }
    } catch (const std::exception& e) {
        failure = std::current_exception();
        error = QString::fromUtf8(e.what());
        qCWarning(lcLibrary) << "Refresh of" << path << "failed:" << e.what();
    }
    RaiseEnd(isBackground, changed, error);
    if (failure)
        std::rethrow_exception(failure);
}

// Reads a sub-shelf that the library does not have yet. Every folder is asked, since several may
// hold a directory of that name, and the answers are joined.
QCoro::Task<ShelfPtr> Library::GetShelfContent(QString path)
{
    auto scanned = std::make_shared<Model::Shelf>();
    const QStringList parts = path.split(QLatin1Char('/'));
    // The last part of the path: "/Novels/Crime" gives "Crime".
    scanned->Name = parts.isEmpty() ? QString() : parts.last();
    for (size_t i = 0; i < Folders.size(); ++i) {
        FolderPtr folder = Folders[i];
        auto scanTask = ScanFolder(
            folder, true, false,
            [path](BaseFolder& source) { return source.GetFolderContentPartial(path, true, nullptr, true); }, {});
        ShelfPtr content = co_await std::move(scanTask);
        if (content)
            JoinScanned(*scanned, *content);
    }
    co_return scanned;
}

// ---------------------------------------------------------------- merge

std::shared_ptr<Library::MergeContext> Library::StartMerge() const
{
    // A snapshot of where each book stood before the merge. It is not updated as books move;
    // `taken` records that.
    auto context = std::make_shared<MergeContext>();
    if (Shelf)
        Index(Shelf, context->knownByPath, context->owner);
    return context;
}

QCoro::Task<void> Library::FinishMerge(std::shared_ptr<MergeContext> context)
{
    // A book can leave one shelf and turn up on another. If /books/scifi/x.epub stood on the root
    // and the scan now has it on a shelf scifi, MergeBooks notes it as vanished and AddShelf takes
    // it again, so its stored data must stay.
    for (const auto& book : context->vanished) {
        if (context->taken.contains(book.get()))
            continue;
        auto remove = StorageManager::RemoveBookFromStorage(book);
        co_await std::move(remove);
    }
    context->vanished.clear();
}

bool Library::KeptWhenVanished(const Book& book, const MergeContext& context) const
{
    if (BelongsToUnavailableFolder(book))
        return true;
    return std::any_of(context.unlisted.begin(), context.unlisted.end(),
                       [&](const QString& folder) { return IsBookInFolder(book.FullPath, folder); });
}

bool Library::BelongsToUnavailableFolder(const Book& book) const
{
    // Relies on Available as ScanFolder last set it, so it has to be asked after the scans.
    for (const auto& folder : Folders) {
        if (!folder || folder->Available)
            continue;
        if ((!book.FolderId.isNull() && book.FolderId == folder->Id) || IsBookInFolder(book.FullPath, folder->FullPath))
            return true;
    }
    return false;
}

// A shelf that is gone from the scan keeps only the books of folders that cannot be read
// now (a library folder offline, a sub-folder that did not list), each judged on its own;
// it stays while it keeps any.
bool Library::PruneVanishedShelf(Model::Shelf& shelf, MergeContext& context)
{
    // With 5 books of which 2 belong to an offline folder, 3 are noted as vanished, 2 stay and the
    // result is true, which tells the caller to keep the shelf.
    for (size_t i = shelf.Books.size(); i-- > 0;) {
        BookPtr book = shelf.Books[i];
        if (book && KeptWhenVanished(*book, context))
            continue;
        if (book)
            context.vanished.push_back(book);
        shelf.Books.erase(shelf.Books.begin() + static_cast<std::ptrdiff_t>(i));
    }
    for (size_t i = shelf.Shelves.size(); i-- > 0;) {
        ShelfPtr child = shelf.Shelves[i];
        if (child && PruneVanishedShelf(*child, context))
            continue;
        shelf.Shelves.erase(shelf.Shelves.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return !shelf.Books.empty() || !shelf.Shelves.empty();
}

BookPtr Library::TakeKnownBook(const BookPtr& scanned, const Model::Shelf& destShelf, MergeContext& context)
{
    Q_UNUSED(destShelf);
    const auto known = context.knownByPath.constFind(scanned->FullPath);
    if (known != context.knownByPath.constEnd()) {
        // The scanned object itself is used when it already is the library's book, or when the
        // known one has been placed elsewhere in this merge.
        BookPtr book = known.value();
        if (book == scanned || context.taken.contains(book.get()))
            return scanned;
        // The same file found at another place of the tree (a library folder replaced by
        // a wider one): the book moves with its state.
        if (auto owner = context.owner.value(book.get()).lock())
            std::erase(owner->Books, book);
        // The book has left its old shelf above, so it does not stand in two places; if that shelf
        // had already let it go or no longer exists, nothing was erased there.
        context.taken.insert(book.get());
        if (!scanned->FolderId.isNull())
            book->FolderId = scanned->FolderId;
        return book;
    }
    // Reached only when the tree had no book at this path before the merge.
    const auto recovered = _recoveredBooks.constFind(scanned->FullPath);
    if (recovered != _recoveredBooks.constEnd()) {
        BookPtr book = recovered.value();
        // Handed out once. The book was copied out first because the erase invalidates the
        // iterator.
        _recoveredBooks.erase(recovered);
        if (!scanned->FolderId.isNull())
            book->FolderId = scanned->FolderId;
        return book;
    }
    return scanned;
}

bool Library::MergeBooks(Model::Shelf& virtualShelf, const Model::Shelf& fsShelf, MergeContext& context)
{
    bool changed = false;
    // The first pass drops or updates the books already here, the second adds the new ones. A null
    // entry matches nothing and is erased without being noted as vanished.
    for (size_t i = virtualShelf.Books.size(); i-- > 0;) {
        BookPtr book = virtualShelf.Books[i];
        const auto found = std::find_if(fsShelf.Books.begin(), fsShelf.Books.end(),
                                        [&](const BookPtr& b) { return b && book && b->FullPath == book->FullPath; });
        if (found == fsShelf.Books.end()) {
            if (book && KeptWhenVanished(*book, context))
                continue;
            if (book)
                context.vanished.push_back(book);
            virtualShelf.Books.erase(virtualShelf.Books.begin() + static_cast<std::ptrdiff_t>(i));
            changed = true;
            continue;
        }
        const BookPtr& fsBook = *found;
        // The scan returned the library's own object, so there is nothing to copy.
        if (fsBook == book)
            continue;
        // A new folder id alone does not count as a change of the tree, so `changed` is left as it
        // is.
        if (!fsBook->FolderId.isNull())
            book->FolderId = fsBook->FolderId;
        // If a file was renamed from Draft.pdf to Final.pdf under the same FullPath, only the
        // names are copied and the book keeps its other state.
        if (IsCloudIdentified(fsBook->FolderType) && fsBook->FileName != book->FileName) {
            book->FileName = fsBook->FileName;
            book->FriendlyName = fsBook->FriendlyName;
            changed = true;
        }
    }
    // Walks the scan's list, not the library's, since TakeKnownBook may erase from a library shelf
    // meanwhile.
    for (const auto& fsBook : fsShelf.Books) {
        if (!fsBook)
            continue;
        // Tested against the list as it grows, so a path that the scan holds twice is added once.
        const bool present = std::any_of(virtualShelf.Books.begin(), virtualShelf.Books.end(),
                                         [&](const BookPtr& b) { return b && b->FullPath == fsBook->FullPath; });
        if (present)
            continue;
        BookPtr book = TakeKnownBook(fsBook, virtualShelf, context);
        ++_booksCurrent;
        book->Color = virtualShelf.Color;
        virtualShelf.Books.push_back(book);
        changed = true;
    }
    return changed;
}

bool Library::MergeShelves(Model::Shelf& virtualShelf, const Model::Shelf& fsShelf, MergeContext& context)
{
    bool changed = false;
    // Vanished sub-shelves go first, then this shelf's own books are merged, and new sub-shelves
    // come last.
    for (size_t i = virtualShelf.Shelves.size(); i-- > 0;) {
        ShelfPtr child = virtualShelf.Shelves[i];
        if (!child)
            continue;
        const auto found = std::find_if(fsShelf.Shelves.begin(), fsShelf.Shelves.end(),
                                        [&](const ShelfPtr& s) { return s && s->Name == child->Name; });
        if (found != fsShelf.Shelves.end()) {
            // The call has to stand on the left of ||: with `changed` first, short-circuiting
            // would skip the merge of every further shelf after the first change.
            changed = MergeShelves(*child, **found, context) || changed;
            continue;
        }
        // The counts before and after show whether a shelf that stays has lost books.
        const int before = child->AllBooksCount();
        if (PruneVanishedShelf(*child, context)) {
            changed = changed || child->AllBooksCount() != before;
            continue;
        }
        std::erase(virtualShelf.Shelves, child);
        changed = true;
    }
    changed = MergeBooks(virtualShelf, fsShelf, context) || changed;
    for (const auto& fsChild : fsShelf.Shelves) {
        if (!fsChild)
            continue;
        const bool present = std::any_of(virtualShelf.Shelves.begin(), virtualShelf.Shelves.end(),
                                         [&](const ShelfPtr& s) { return s && s->Name == fsChild->Name; });
        if (present)
            continue;
        // Set before AddShelf, which copies the colour to the new shelf and its books.
        fsChild->Color = ColorsManager::GetColor();
        AddShelf(virtualShelf, *fsChild, context);
        changed = true;
    }
    return changed;
}

QCoro::Task<bool> Library::MergeShelvesPartial(QString path, ShelfPtr virtualShelf, ShelfPtr fsShelf,
                                               std::shared_ptr<MergeContext> context)
{
    // First every scan the merge needs, then the whole change in one main-thread step: a
    // save asked for meanwhile never sees a half-merged tree. The new sub-shelves are the
    // same before and after the vanished ones go (those have no scanned namesake).
    const QString base = path.endsWith(QLatin1Char('/')) ? path.chopped(1) : path;
    std::vector<ShelfPtr> added;
    // A copy, because the loop below waits between its rounds.
    const auto fsChildren = fsShelf->Shelves;
    for (const auto& fsChild : fsChildren) {
        if (!fsChild)
            continue;
        // A sub-shelf the library already has is not read here; its content stays as it is.
        const bool present = std::any_of(virtualShelf->Shelves.begin(), virtualShelf->Shelves.end(),
                                         [&](const ShelfPtr& s) { return s && s->Name == fsChild->Name; });
        if (present)
            continue;
        // The trailing slash was cut from `base`, so "/" with Crime gives "/Crime" and not
        // "//Crime", and "/Novels" gives "/Novels/Crime".
        auto contentTask = GetShelfContent(base + QLatin1Char('/') + fsChild->Name);
        ShelfPtr content = co_await std::move(contentTask);
        // GetShelfContent keeps only what follows the last slash, so the scanned name is put back:
        // it is the one that the checks compare.
        content->Name = fsChild->Name;
        added.push_back(std::move(content));
    }

    // The counter only rises while books are added, so the difference at the end is the number of
    // additions, whatever was removed.
    const int32_t booksAtStart = _booksCurrent;
    bool changed = false;
    for (size_t i = virtualShelf->Shelves.size(); i-- > 0;) {
        ShelfPtr child = virtualShelf->Shelves[i];
        if (!child)
            continue;
        const bool scanned = std::any_of(fsShelf->Shelves.begin(), fsShelf->Shelves.end(),
                                         [&](const ShelfPtr& s) { return s && s->Name == child->Name; });
        if (scanned)
            continue;
        const int before = child->AllBooksCount();
        if (PruneVanishedShelf(*child, *context)) {
            changed = changed || child->AllBooksCount() != before;
            continue;
        }
        std::erase(virtualShelf->Shelves, child);
        changed = true;
    }
    changed = MergeBooks(*virtualShelf, *fsShelf, *context) || changed;
    for (const auto& content : added) {
        // Checked again, since the tree may have gained such a shelf during the scans, and two
        // scanned shelves may share a name.
        const bool present = std::any_of(virtualShelf->Shelves.begin(), virtualShelf->Shelves.end(),
                                         [&](const ShelfPtr& s) { return s && s->Name == content->Name; });
        if (present)
            continue;
        content->Color = ColorsManager::GetColor();
        AddShelf(*virtualShelf, *content, *context);
        changed = true;
    }
    // With 120 books at the start and a counter of 127 now, it reports 7 books; the shelf count is
    // always passed as 0.
    if (UpdateRefresh.HasHandlers())
        UpdateRefresh.Raise(this, LibraryRefreshUpdatedEventArgs(LibraryRefreshStatus::Discovering,
                                                                 _booksCurrent - booksAtStart, 0));
    co_return changed;
}

void Library::AddShelf(Model::Shelf& destShelf, const Model::Shelf& sourceShelf, MergeContext& context)
{
    // A new shelf is built rather than the scanned one hung into the tree, because TakeKnownBook
    // may put the library's own books in place of scanned ones.
    auto shelf = std::make_shared<Model::Shelf>();
    shelf->Id = sourceShelf.Id;
    shelf->Name = sourceShelf.Name;
    shelf->Color = sourceShelf.Color;
    for (const auto& child : sourceShelf.Shelves) {
        if (!child)
            continue;
        // Coloured before the recursive call, which reads the colour from its source shelf.
        child->Color = ColorsManager::GetColor();
        AddShelf(*shelf, *child, context);
    }
    for (const auto& scanned : sourceShelf.Books) {
        if (!scanned)
            continue;
        ++_booksCurrent;
        BookPtr book = TakeKnownBook(scanned, *shelf, context);
        book->Color = sourceShelf.Color;
        shelf->Books.push_back(book);
    }
    // Attached only once it is filled, with its sub-shelves already in place.
    destShelf.Shelves.push_back(shelf);
}

} // namespace Quillbeck::Vellix::Model
