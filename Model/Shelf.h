#pragma once
#include "Model/Book.h"
#include "Model/Parsers/PageInfo.h"

#include <QString>
#include <QStringList>
#include <QUuid>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <variant>
#include <vector>

namespace Quillbeck::Vellix::Model {

class Shelf;
using ShelfPtr = std::shared_ptr<Shelf>;
using BookPredicate = std::function<bool(const Book&)>;

// What an id names in a shelf tree: a shelf, a book, or nothing.
struct LibraryItem
{
    ShelfPtr Shelf;
    BookPtr Book;
    explicit operator bool() const { return Shelf || Book; }
};

// A node of the library's shelf tree, mirroring a folder. A main-thread object.
class Shelf : public std::enable_shared_from_this<Shelf>
{
public:
    Shelf() : Id(QUuid::createUuid()) {}
    Shelf(const Shelf&) = delete;
    Shelf& operator=(const Shelf&) = delete;

    QUuid Id;
    QString Name;
    std::vector<ShelfPtr> Shelves;
    std::vector<BookPtr> Books;
    QUuid BackgroundSourceId;
    QString Color;
    bool IsCurrentlyReadingShelf = false;
    // Scanned trees only, never stored: sub-folders found here that exist but could not be
    // listed by this scan (permissions, a mount that does not answer). The merge keeps what
    // the library holds below them.
    QStringList UnlistedPaths;

    int AllBooksCount() const;
    int AllBooksDisplayCount() const;
    int AllBooksDisplayCount(bool showHiddenElements) const;
    // Aggregate marks: every book has the mark and/or every child shelf has it; an empty
    // shelf has none.
    bool IsFavorite() const;
    bool IsHidden() const;
    bool IsAvailableInKidsCorner() const;

    // Own books first, then each child's, depth-first; a null predicate takes every book.
    std::vector<BookPtr> GetAllBooks(const BookPredicate& predicate = {}) const;
    BookPtr GetFirstBook() const;
    BookPtr GetFirstBookThatMatches(const BookPredicate& predicate) const;
    LibraryItem GetItemById(const QUuid& id);
    // One level deep, exact names: this shelf, then a book by FriendlyName, then a child.
    LibraryItem GetItemByNameInRoot(const QString& name);

    // The book whose first page decorates this shelf. `libraryRoot` is the library's root
    // shelf: a filtered copy of a shelf resolves its background through the library's own
    // shelf of the same id. A chain of BackgroundSourceId that comes back to a shelf it
    // already visited gives nothing.
    BookPtr GetBackgroundBook(bool preferFirstBookIfNotSpecified, const ShelfPtr& libraryRoot);
    // The same through the library's own root shelf.
    BookPtr GetBackgroundBook(bool preferFirstBookIfNotSpecified);
    // The first page, at its own size, of the background book; nothing on any failure.
    QCoro::Task<Parsers::PageInfoPtr> GetBackgroundImage();
    QCoro::Task<Parsers::PageInfoPtr> GetBackgroundImage(ShelfPtr libraryRoot);

    // Merges scanned content: new books by FileName, child shelves by Name.
    void AddContent(const Shelf& newContent);
    void SetFolderIdOnBooks(const QUuid& folderId);
    // Books in the natural order of their FriendlyName.
    void Sort();
    // Removes the book (by Id, own books only), cancelling a running download first and
    // starting its removal from storage.
    QCoro::Task<void> RemoveBook(BookPtr book);
    // Removes every book of the subtree from storage, then empties the tree.
    QCoro::Task<void> RemoveAll();

private:
    template <typename Flag>
    bool Aggregate(const Flag& bookHas, bool (Shelf::*shelfHas)() const) const;
};

} // namespace Quillbeck::Vellix::Model
