/*
 * Walks and edits a tree of shelves whose books are held by shared pointers. Counts and searches
 * recurse from a shelf into its children, with its own books first. Choosing a background builds
 * on those searches: it follows source ids through the library root to a book, and
 * GetBackgroundImage then opens that book and reads its first page. The coroutines that work on a
 * shelf hold a shared pointer to it while suspended, so it must already be owned by a shared_ptr.
 */
#include "Model/Shelf.h"

#include "Framework/Utils/ThreadHelper.h"
#include "Model/Helpers/NaturalSortComparer.h"
#include "Model/Library.h"
#include "Model/Parsers/BookParserFactory.h"
#include "Model/Settings.h"
#include "Model/Storage/StorageManager.h"

#include <QCoreApplication>
#include <QSet>
#include <QThread>

#include <random>

namespace Quillbeck::Vellix::Model {

namespace {

// Shared by every shelf; main thread only, like the shelves themselves.
std::mt19937& BackgroundRandom()
{
    Framework::Utils::ThreadHelper::EnsureOnUiThread("Shelf background choice");
    // Seeded once per process; the thread check above is what lets the generator go without a
    // lock.
    static std::mt19937 generator(std::random_device{}());
    return generator;
}

BookPtr RandomOf(const std::vector<BookPtr>& books)
{
    if (books.empty())
        return nullptr;
    // Both ends are included, so size() - 1 is the last index; for an empty list it would wrap
    // around, hence the return above.
    std::uniform_int_distribution<size_t> pick(0, books.size() - 1);
    return books[pick(BackgroundRandom())];
}

} // namespace

int Shelf::AllBooksCount() const
{
    int count = static_cast<int>(Books.size());
    for (const auto& child : Shelves)
        if (child)
            count += child->AllBooksCount();
    return count;
}

int Shelf::AllBooksDisplayCount() const
{
    // The setting is read once here and passed down the recursion, so the other overload needs no
    // access to Settings.
    return AllBooksDisplayCount(Settings::Instance().ShowHiddenElements);
}

int Shelf::AllBooksDisplayCount(bool showHiddenElements) const
{
    int count = 0;
    for (const auto& book : Books)
        if (book && (showHiddenElements || !book->IsHidden))
            ++count;
    for (const auto& child : Shelves)
        if (child)
            count += child->AllBooksDisplayCount(showHiddenElements);
    return count;
}

// Combines bookHas over the own books with shelfHas over the children, which aggregate their own
// subtrees in turn. A side with no members is ignored, but the two cannot both be empty. For
// example, two marked books and no children give true; add an empty child and the result is false,
// because that child has no mark and noShelves no longer holds.
template <typename Flag>
bool Shelf::Aggregate(const Flag& bookHas, bool (Shelf::*shelfHas)() const) const
{
    const bool noBooks = Books.empty();
    const bool noShelves = Shelves.empty();
    const bool allBooks = !noBooks && std::all_of(Books.begin(), Books.end(),
                                                  [&](const BookPtr& b) { return b && bookHas(*b); });
    const bool allShelves = !noShelves && std::all_of(Shelves.begin(), Shelves.end(),
                                                      [&](const ShelfPtr& s) { return s && ((*s).*shelfHas)(); });
    return (allShelves && noBooks) || (allBooks && noShelves) || (allShelves && allBooks);
}

bool Shelf::IsFavorite() const
{
    return Aggregate([](const Book& b) { return b.IsFavorite; }, &Shelf::IsFavorite);
}

bool Shelf::IsHidden() const
{
    return Aggregate([](const Book& b) { return b.IsHidden; }, &Shelf::IsHidden);
}

bool Shelf::IsAvailableInKidsCorner() const
{
    return Aggregate([](const Book& b) { return b.IsAvailableInKidsCorner; }, &Shelf::IsAvailableInKidsCorner);
}

std::vector<BookPtr> Shelf::GetAllBooks(const BookPredicate& predicate) const
{
    std::vector<BookPtr> result;
    // A std::function because a lambda held in auto cannot call itself by name; one result vector
    // serves the whole walk.
    std::function<void(const Shelf&)> collect = [&](const Shelf& shelf) {
        for (const auto& book : shelf.Books)
            if (book && (!predicate || predicate(*book)))
                result.push_back(book);
        for (const auto& child : shelf.Shelves)
            if (child)
                collect(*child);
    };
    collect(*this);
    return result;
}

// A child whose subtree holds no book is passed over, so an empty first folder does not end the
// search.
BookPtr Shelf::GetFirstBook() const
{
    if (!Books.empty())
        return Books.front();
    for (const auto& child : Shelves)
        if (child)
            if (auto book = child->GetFirstBook())
                return book;
    return nullptr;
}

BookPtr Shelf::GetFirstBookThatMatches(const BookPredicate& predicate) const
{
    if (!predicate)
        return GetFirstBook();
    for (const auto& book : Books)
        if (book && predicate(*book))
            return book;
    for (const auto& child : Shelves)
        if (child)
            if (auto book = child->GetFirstBookThatMatches(predicate))
                return book;
    return nullptr;
}

// Checks this shelf, its books, then each child's subtree; the first match ends the search. A
// match on the shelf itself needs a shared_ptr owner, or shared_from_this throws.
LibraryItem Shelf::GetItemById(const QUuid& id)
{
    if (Id == id)
        return {shared_from_this(), nullptr};
    for (const auto& book : Books)
        if (book && book->Id == id)
            return {nullptr, book};
    for (const auto& child : Shelves)
        if (child)
            if (auto item = child->GetItemById(id))
                return item;
    return {};
}

LibraryItem Shelf::GetItemByNameInRoot(const QString& name)
{
    if (Name == name)
        return {shared_from_this(), nullptr};
    for (const auto& book : Books)
        if (book && book->FriendlyName == name)
            return {nullptr, book};
    for (const auto& child : Shelves)
        if (child && child->Name == name)
            return {child, nullptr};
    return {};
}

BookPtr Shelf::GetBackgroundBook(bool preferFirstBookIfNotSpecified, const ShelfPtr& libraryRoot)
{
    const bool showHidden = Settings::Instance().ShowHiddenElements;
    auto eligible = [showHidden](const Book& b) { return b.IsEligibleForBackground(showHidden); };

    // Picks from this shelf's own subtree, so it works without a library root.
    if (IsCurrentlyReadingShelf)
        return RandomOf(GetAllBooks(eligible));
    if (!libraryRoot)
        return nullptr;
    // An id the root does not know gives a null shelf, so the loop is skipped and there is no
    // background.
    ShelfPtr current = libraryRoot->GetItemById(Id).Shelf;
    QSet<QUuid> visited;
    // Follows source ids until it reaches a book or a shelf without a source. With A pointing to B
    // and B back to A, the third pass finds A in visited and returns nothing instead of looping
    // forever.
    while (current) {
        if (visited.contains(current->Id))
            return nullptr;
        visited.insert(current->Id);
        if (!current->BackgroundSourceId.isNull()) {
            const LibraryItem item = libraryRoot->GetItemById(current->BackgroundSourceId);
            // An explicitly chosen book is returned as it is, without the eligibility test.
            if (item.Book)
                return item.Book;
            // Null when the source id is not in the tree, which ends the loop.
            current = item.Shelf;
            continue;
        }
        if (preferFirstBookIfNotSpecified) {
            auto shown = [showHidden](const Book& b) { return b.HasThumbnail && (showHidden || !b.IsHidden); };
            if (auto book = GetFirstBookThatMatches(shown))
                return book;
            return GetFirstBook();
        }
        return RandomOf(current->GetAllBooks(eligible));
    }
    return nullptr;
}

BookPtr Shelf::GetBackgroundBook(bool preferFirstBookIfNotSpecified)
{
    return GetBackgroundBook(preferFirstBookIfNotSpecified, Library::Instance().Shelf);
}

QCoro::Task<Parsers::PageInfoPtr> Shelf::GetBackgroundImage()
{
    co_return co_await GetBackgroundImage(Library::Instance().Shelf);
}

QCoro::Task<Parsers::PageInfoPtr> Shelf::GetBackgroundImage(ShelfPtr libraryRoot)
{
    // Keeps the shelf alive across the awaits; the coroutine itself holds only a raw this.
    auto self = shared_from_this();
    // Declared outside the try block so that the parser is disposed after success and after
    // failure alike.
    std::unique_ptr<Parsers::IBookParser> parser;
    Parsers::PageInfoPtr page;
    try {
        BookPtr book = GetBackgroundBook(false, libraryRoot);
        if (book) {
            parser = Parsers::BookParserFactory::GetParser(*book);
            if (!parser)
                throw Framework::Utils::NotSupportedException("no parser for this book");
            const QString item = co_await book->GetStorageItem();
            co_await parser->Open(item);
            page = co_await parser->GetPage(Parsers::PageRequest(0));
        }
    } catch (const std::exception& error) {
        qDebug() << "No background image for shelf" << Name << ":" << error.what();
        page = nullptr;
    }
    if (parser)
        parser->Dispose();
    co_return page;
}

// Null entries sort as an empty name; child shelves keep their order.
void Shelf::Sort()
{
    Helpers::NaturalSortComparer::SortBy(Books, [](const BookPtr& b) { return b ? b->FriendlyName : QString(); });
}

// Books and shelves already here win and keep their state. The check runs against the growing
// list, so a FileName that occurs twice in newContent is added once. A child with a known Name is
// merged recursively; an unknown one is shared by pointer, not copied, so later changes to it show
// in both trees.
void Shelf::AddContent(const Shelf& newContent)
{
    for (const auto& book : newContent.Books) {
        if (!book)
            continue;
        const bool present = std::any_of(Books.begin(), Books.end(),
                                         [&](const BookPtr& b) { return b && b->FileName == book->FileName; });
        if (!present)
            Books.push_back(book);
    }
    for (const auto& child : newContent.Shelves) {
        if (!child)
            continue;
        auto existing = std::find_if(Shelves.begin(), Shelves.end(),
                                     [&](const ShelfPtr& s) { return s && s->Name == child->Name; });
        if (existing != Shelves.end())
            (*existing)->AddContent(*child);
        else
            Shelves.push_back(child);
    }
}

void Shelf::SetFolderIdOnBooks(const QUuid& folderId)
{
    for (const auto& book : Books)
        if (book)
            book->FolderId = folderId;
    for (const auto& child : Shelves)
        if (child)
            child->SetFolderIdOnBooks(folderId);
}

QCoro::Task<void> Shelf::RemoveBook(BookPtr book)
{
    if (!book)
        co_return;
    auto self = shared_from_this();
    auto found = std::find_if(Books.begin(), Books.end(), [&](const BookPtr& b) { return b && b->Id == book->Id; });
    if (found == Books.end())
        co_return;
    // A copy of the pointer, since the awaits below can let other code change Books and invalidate
    // the iterator.
    BookPtr target = *found;
    if (target->IsRemote && !target->IsDownloaded && target->IsDownloading) {
        if (co_await target->IsDownloadingBook())
            co_await target->CancelDownload();
    }
    // Started only after the cancellation has finished, but not awaited itself: RemoveBook can
    // return before the storage removal is done.
    Framework::Utils::ThreadHelper::FireAndForget(Storage::StorageManager::RemoveBookFromStorage(target),
                                                  "removing a book from storage");
    // The list may have changed while the download was cancelled.
    std::erase(Books, target);
}

namespace {

// Goes down before clearing, so shelves that are still held elsewhere by a pointer lose their
// content as well.
void EmptyTree(Shelf& shelf)
{
    for (const auto& child : shelf.Shelves)
        if (child)
            EmptyTree(*child);
    shelf.Books.clear();
    shelf.Shelves.clear();
}

} // namespace

// Works from a list of pointers taken before the tree is emptied, which keeps the books alive for
// the removals. These run one after another, each awaited, unlike the one in RemoveBook.
QCoro::Task<void> Shelf::RemoveAll()
{
    auto self = shared_from_this();
    // Out of the tree first: work that checks the tree before it writes (thumbnails) then
    // never writes back what these removals delete.
    const auto books = GetAllBooks();
    EmptyTree(*this);
    for (const auto& book : books)
        if (book)
            co_await Storage::StorageManager::RemoveBookFromStorage(book);
}

} // namespace Quillbeck::Vellix::Model
