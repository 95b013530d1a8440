/*
 * Loads, saves and removes books by sending the database work to pool threads, for the most part
 * while the calling coroutine holds one process-wide lock. Books are copied into BookRow values
 * before the work leaves, and loaded rows are applied to the books after it comes back, so the
 * pool works on plain values instead of live books. The lock is not re-entrant, so a member that
 * calls another locking member, as removing a book does, has to let go of it first. The check for
 * an existing library does without the lock.
 */
#include "Model/Storage/StorageManager.h"

#include "Framework/Utils/ThreadHelper.h"
#include "Model/Storage/BooksDatabase.h"
#include "Model/Storage/DatabaseException.h"
#include "Model/Storage/LocalDataFolders.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QLoggingCategory>
#include <QStandardPaths>

Q_LOGGING_CATEGORY(lcStorage, "vellix.storage")

namespace Quillbeck::Vellix::Model::Storage {

using Framework::Utils::AsyncMutex;
using Framework::Utils::ThreadHelper;

namespace {

// Pause before the second attempt of a save, so that a writer on another connection can
// finish first.
constexpr int kSaveRetryDelayMs = 200;

QString FolderIn(const QString& name)
{
    return StorageManager::LocalFolderPath() + QLatin1Char('/') + name;
}

QString IdText(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces);
}

// Lambdas handed to RunOnPool are named first: g++ 12 destroys a closure temporary that
// sits in a co_await expression twice.
QCoro::Task<void> SaveAttempt(std::shared_ptr<const BooksDatabase> db, std::shared_ptr<const BookRow> row)
{
    // Held in this coroutine's frame until the attempt ends, also when it throws. SaveBook
    // therefore waits between its two attempts without the lock, and other storage work can go
    // ahead meanwhile.
    auto lock = co_await StorageManager::TakeOwnership();
    auto work = [db, row] { db->Save(*row); };
    co_await ThreadHelper::RunOnPool(std::move(work));
}

} // namespace

AsyncMutex& StorageManager::StorageLock()
{
    // Built on first use and shared by the whole process, so all members that call TakeOwnership
    // queue on the same object.
    static AsyncMutex lock;
    return lock;
}

QCoro::Task<AsyncMutex::Lock> StorageManager::TakeOwnership()
{
    co_return co_await StorageLock().LockAsync();
}

QString StorageManager::LocalFolderPath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    // An existing folder counts as success. The result is not looked at, so a folder that can't be
    // made shows up as an error in whatever opens a file in it.
    QDir().mkpath(folder);
    return folder;
}

QString StorageManager::DatabasePath()
{
    return LocalFolderPath() + QLatin1Char('/') + QLatin1String(BooksDatabase::FileName);
}

QCoro::Task<void> StorageManager::SaveBook(BookPtr book)
{
    if (!book)
        throw Framework::Utils::ArgumentNullException("book can't be null");
    // Copied before the first suspension: both attempts write these same values, even if the book
    // changes during the wait.
    auto row = std::make_shared<const BookRow>(BookRow::FromBook(*book));
    auto db = std::make_shared<const BooksDatabase>(DatabasePath());
    // C++ does not allow co_await inside a catch handler, so the handler just lets the flow go on
    // and the second attempt is made after it.
    bool saved = false;
    try {
        co_await SaveAttempt(db, row);
        saved = true;
    } catch (const DatabaseException& error) {
        // Waiting does not turn a damaged file into a database or bring back a missing table, so
        // these go straight to the caller. A busy database and other database errors get the
        // second attempt; exceptions of other types are not caught.
        if (error.ErrorKind == DatabaseException::Kind::NotADatabase
            || error.ErrorKind == DatabaseException::Kind::MissingTable)
            throw;
        qCWarning(lcStorage) << "Saving book" << IdText(row->Id) << "failed, trying once more:" << error.what();
    }
    if (saved)
        co_return;
    co_await ThreadHelper::Sleep(kSaveRetryDelayMs);
    // Not guarded: a second failure goes to the caller.
    co_await SaveAttempt(db, row);
}

QCoro::Task<void> StorageManager::SaveBooks(std::vector<BookPtr> books)
{
    // The rows are built before waiting for the lock, so changes made to the books during the wait
    // are not part of this save. Null entries are left out.
    std::vector<BookRow> rows;
    rows.reserve(books.size());
    for (const auto& book : books)
        if (book)
            rows.push_back(BookRow::FromBook(*book));
    const BooksDatabase db(DatabasePath());
    auto lock = co_await TakeOwnership();
    auto work = [db, rows = std::move(rows)] { db.SaveAll(rows); };
    co_await ThreadHelper::RunOnPool(std::move(work));
}

QCoro::Task<std::vector<BookPtr>> StorageManager::LoadBooks(std::vector<BookPtr> books)
{
    std::vector<BookPtr> booksToRemove;
    if (books.empty())
        co_return booksToRemove;
    const BooksDatabase db(DatabasePath());
    std::vector<BookPtr> toAsk;
    {
        auto lock = co_await TakeOwnership();
        auto work = [db] { return db.ReadAll(); };
        auto stored = co_await ThreadHelper::RunOnPool(std::move(work));

        // The index holds pointers into stored.Rows, so that vector must stay alive and unchanged
        // while the index is used. It spares a search through all rows for each stub.
        QHash<QUuid, const BookRow*> byId;
        byId.reserve(static_cast<qsizetype>(stored.Rows.size()));
        for (const auto& row : stored.Rows)
            byId.insert(row.Id, &row);

        for (const auto& stub : books) {
            if (!stub)
                continue;
            // Null means that no row has this Id; the stub is then left as it is and reported back
            // for removal.
            const BookRow* row = byId.value(stub->Id, nullptr);
            if (!row) {
                booksToRemove.push_back(stub);
                continue;
            }
            // Kept by the database alone; the stub would otherwise write it back as 0.
            stub->TotalBytes = row->TotalBytes;
            row->ApplyTo(*stub);
            // The flag in the row tells what was true when the row was written. A download may
            // have ended since, so the book itself is asked below.
            if (stub->IsDownloading)
                toAsk.push_back(stub);
        }
    }
    // Outside the lock: a connector may well use storage itself while it answers.
    for (const auto& stub : toAsk) {
        try {
            stub->IsDownloading = co_await stub->IsDownloadingBook();
        } catch (const std::exception& error) {
            // The connector could not tell; the stored values stand, without the download.
            qCWarning(lcStorage) << "Could not ask whether book" << IdText(stub->Id) << "is downloading:" << error.what();
            stub->IsDownloading = false;
        }
    }
    co_return booksToRemove;
}

QCoro::Task<BookPtr> StorageManager::LoadBook(QUuid bookId)
{
    const BooksDatabase db(DatabasePath());
    auto lock = co_await TakeOwnership();
    auto work = [db, bookId] { return db.Read(bookId); };
    // The pool hands back a plain row, and the book object is built from it after the await.
    const BookRow row = co_await ThreadHelper::RunOnPool(std::move(work));
    co_return row.ToBook();
}

QCoro::Task<void> StorageManager::RemoveBookFromStorage(BookPtr book)
{
    if (!book)
        co_return;
    // A running download would write the row and its file again when it ends.
    if (book->IsRemote && book->IsDownloading && !book->IsDownloaded) {
        try {
            // A failed cancel is logged and the removal goes on.
            co_await book->CancelDownload();
        } catch (const std::exception& error) {
            qCWarning(lcStorage) << "The download of a removed book was not cancelled:" << error.what();
        }
    }
    using Size = Helpers::ImageHelper::ThumbnailSize;
    const BooksDatabase db(DatabasePath());
    const QUuid id = book->Id;
    // Every size, whatever the flags say: a thumbnail written just before this removal
    // has not set its flag yet.
    QStringList thumbnails;
    // The paths are worked out here, so the pool work needs no access to the book.
    const QString thumbnailsFolder = FolderIn(LocalDataFolders::_thumbnailsFolderName) + QLatin1Char('/');
    for (const Size size : {Size::Small, Size::Large, Size::Wide})
        thumbnails << thumbnailsFolder + LocalDataFolders::GetThumbnailName(id, size);
    {
        auto lock = co_await TakeOwnership();
        auto work = [db, id, thumbnails] {
            // Caught inside the pool work, so that the thumbnails are deleted even when the row
            // could not be.
            try {
                db.Remove(id);
            } catch (const std::exception& error) {
                qCWarning(lcStorage) << "Could not delete the row of book" << IdText(id) << ":" << error.what();
            }
            for (const QString& file : thumbnails)
                QFile::remove(file);
        };
        co_await ThreadHelper::RunOnPool(std::move(work));
    }
    // RemoveDownloadedBook takes the lock itself.
    if (book->IsDownloaded || book->IsCopiedLocally)
        co_await RemoveDownloadedBook(book);
}

QCoro::Task<void> StorageManager::ClearAllBooks()
{
    const BooksDatabase db(DatabasePath());
    const QString thumbnails = FolderIn(LocalDataFolders::_thumbnailsFolderName);
    const QString downloads = FolderIn(LocalDataFolders::_downloadsFolderName);
    // One lock spans both steps, so no save that takes the lock can put a book or thumbnail back
    // between them.
    auto lock = co_await TakeOwnership();
    auto clearTable = [db] { db.RemoveAll(); };
    // If this throws, the folders are not touched, and the books still in the table keep their
    // files.
    co_await ThreadHelper::RunOnPool(std::move(clearTable));
    auto deleteFolders = [thumbnails, downloads] {
        // Qt reports success for a folder that does not exist, so the warning means that something
        // was left behind.
        if (!QDir(thumbnails).removeRecursively())
            qCWarning(lcStorage) << "Could not delete the thumbnails folder";
        if (!QDir(downloads).removeRecursively())
            qCWarning(lcStorage) << "Could not delete the downloads folder";
    };
    co_await ThreadHelper::RunOnPool(std::move(deleteFolders));
}

QCoro::Task<bool> StorageManager::LibraryExists()
{
    // The library file is enough for a yes, and the database is then not opened at all.
    if (QFile::exists(LocalFolderPath() + QStringLiteral("/_library.xml")))
        co_return true;
    const BooksDatabase db(DatabasePath());
    auto work = [db] {
        try {
            return db.Count() > 0;
        } catch (const std::exception&) {
            // A database that can't be read counts as having no books, which keeps the answer free
            // of exceptions.
            return false;
        }
    };
    co_return co_await ThreadHelper::RunOnPool(std::move(work));
}

} // namespace Quillbeck::Vellix::Model::Storage
