#pragma once
#include "Framework/Utils/AsyncMutex.h"
#include "Model/Book.h"

#include <QString>
#include <QUuid>
#include <qcoro/qcorotask.h>

#include <vector>

namespace Quillbeck::Vellix::Model::Storage {

// The only code that opens the books database and the library's local files. Every
// operation is a coroutine of the main thread: it snapshots the books it is given, sends
// the blocking work to the pool and applies the results back on the main thread.
class StorageManager
{
public:
    StorageManager() = delete;

    // The one storage lock: serialises the loads and saves of books, library and settings
    // files, thumbnails and download targets. Not re-entrant. The lock is released when the
    // returned object goes.
    static QCoro::Task<Framework::Utils::AsyncMutex::Lock> TakeOwnership();
    static Framework::Utils::AsyncMutex& StorageLock();

    // The local application data folder (created when missing) and the database file in it.
    static QString LocalFolderPath();
    static QString DatabasePath();

    // Writes the book's row; a failed attempt keeps the previous row, and after a second
    // failure the error reaches the caller. The values are those at the call.
    static QCoro::Task<void> SaveBook(BookPtr book);
    // All rows in one transaction: every book is written, or none.
    static QCoro::Task<void> SaveBooks(std::vector<BookPtr> books);
    // Fills the stubs (books that carry only their Id) from their rows, reading the table
    // once. Returns the stubs that have no row, for the caller to drop.
    static QCoro::Task<std::vector<BookPtr>> LoadBooks(std::vector<BookPtr> books);
    // Fails with DatabaseException (Kind::NotFound) when no row has that id.
    static QCoro::Task<BookPtr> LoadBook(QUuid bookId);
    // Deletes the row, the thumbnails and the downloaded copy; each failure is swallowed.
    static QCoro::Task<void> RemoveBookFromStorage(BookPtr book);
    // Empties the table (a failure reaches the caller) and deletes the thumbnails and
    // downloads folders.
    static QCoro::Task<void> ClearAllBooks();
    // Whether there is a library: the library file, or at least one stored book. Never fails.
    static QCoro::Task<bool> LibraryExists();
};

} // namespace Quillbeck::Vellix::Model::Storage
