#pragma once
#include "Framework/Utils/AsyncMutex.h"
#include "Model/Book.h"
#include "Model/Storage/StorageStartup.h"

#include <QString>
#include <QUuid>
#include <qcoro/qcorotask.h>

// --- library, settings and local data files (StorageManagerFiles.cpp) ---
#include "Model/Helpers/ImageHelper.h"
#include "Model/Settings.h"
#include "Model/Storage/LibraryData.h"

#include <QByteArray>
#include <QFile>
#include <functional>
#include <memory>
#include <optional>
// --- end of the files block ---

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

    // --- library, settings and local data files (StorageManagerFiles.cpp) ---
    // The loads and saves take the storage lock and do their I/O on the pool. A file that
    // does not read fails with FormatException after it has been moved aside (kept, never
    // overwritten); a missing one fails with FileNotFoundException.
    using ThumbnailSize = Helpers::ImageHelper::ThumbnailSize;

    // Builds the text from the live tree on the calling (main) thread at the call, before
    // waiting for the lock, then replaces "_library.xml" atomically.
    static QCoro::Task<void> SaveLibrary(LibraryData library);
    // Nothing when the root is marked nil.
    static QCoro::Task<std::optional<LibraryData>> LoadLibrary();
    // Whether a load since the last call met a library file that did not read (and moved
    // it aside), so that a later load that finds no file can still tell the user. Clears it.
    static bool TakeLibraryFileDamage();
    static void AppendShelf(QString& xml, const ShelfPtr& shelf);
    static QString FormatStringForXml(const QString& s);

    static QCoro::Task<void> SaveSettings(Settings settings);
    static QCoro::Task<std::optional<Settings>> LoadSettings();

    static QString GetThumbnailName(const QUuid& bookId, ThumbnailSize size);
    static QString GetBookThumbnailUrl(const QUuid& bookId, ThumbnailSize size);
    static QCoro::Task<void> SaveBookThumbnail(QUuid bookId, QByteArray thumbnail, ThumbnailSize size);
    // The same when `stillWanted` (asked on the main thread once the lock is held, so that
    // a removal queued before it has already run) holds; whether the file was written.
    static QCoro::Task<bool> SaveBookThumbnail(QUuid bookId, QByteArray thumbnail, ThumbnailSize size,
                                               std::function<bool()> stillWanted);
    // The thumbnail file opened for reading; FileNotFoundException when there is none.
    static QCoro::Task<std::unique_ptr<QFile>> GetBookThumbnail(QUuid bookId, ThumbnailSize size);
    static QCoro::Task<QString> GetCacheFolder();
    static QCoro::Task<QString> GetBookCacheFolder(QUuid bookId);
    // Paths of the downloaded copy and of new download targets.
    static QCoro::Task<QString> GetDownloadedBook(BookPtr book);
    static QCoro::Task<QString> CreateTargetFile(QUuid bookId);
    static QCoro::Task<QString> CreateTargetFolder(QUuid bookId);
    // ArgumentException for a page name that is not a plain file name of `folder`.
    static QCoro::Task<QString> CreateTargetFileForPage(QString folder, QString pageName);
    static QCoro::Task<int> GetDownloadedPagesCount(BookPtr book);
    // Copies the book's own file or folder into "downloads".
    static QCoro::Task<void> CopyBookToLocal(BookPtr book);
    static QCoro::Task<void> RemoveDownloadedBook(BookPtr book);
    // Moves the user's own book to the trash: only a local book inside a granted local
    // library folder; UnauthorizedAccessException otherwise.
    static QCoro::Task<void> DeleteBookFromDevice(BookPtr book);
    // --- end of the files block ---

    // --- storage start-up (StorageStartup.cpp) ---
    // Table, schema upgrade and one-time migrations; then the first colouring of the tree.
    static QCoro::Task<void> InitializeStorage();
    static QCoro::Task<void> InitializeBooksAndShelvesColors();
    static DataMigrationEvent& DataMigrationProcessing();
    // --- end of the start-up block ---
};

} // namespace Quillbeck::Vellix::Model::Storage
