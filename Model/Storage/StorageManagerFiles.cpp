// The library, settings and local data file members of StorageManager.
#include "Model/Storage/StorageManager.h"

#include "Framework/Utils/FileErrors.h"
#include "Framework/Utils/ThreadHelper.h"
#include "Model/Storage/LibraryFile.h"
#include "Model/Storage/LocalDataFolders.h"
#include "Model/Storage/SettingsFile.h"
#include "Platform/FutureAccessListManager.h"

namespace Quillbeck::Vellix::Model::Storage {

using Framework::Utils::ThreadHelper;

// Pool work is always built into a named task before it is awaited: g++ 12 destroys the
// temporaries of a full-expression twice when its co_await throws.
namespace {

// Takes the closure by value and returns the started task. Callers pass a temporary lambda and
// store the task in a variable, so the temporary is gone at the end of that declaration, before
// the co_await that may throw.
template <typename F>
auto OnPool(F work)
{
    return ThreadHelper::RunOnPool(std::move(work));
}

// Main thread only.
bool g_libraryFileDamaged = false;

} // namespace

bool StorageManager::TakeLibraryFileDamage()
{
    // Reads and clears in one step, so one damaged file is reported once. Until then the flag
    // stays set, even if later loads succeed.
    return std::exchange(g_libraryFileDamaged, false);
}

QCoro::Task<void> StorageManager::SaveLibrary(LibraryData library)
{
    // The tree as it is when the save is asked for, walked here on the main thread: what
    // happens to it while the save waits for the lock belongs to a later save.
    const QByteArray text = LibraryFile::BuildText(library).toUtf8();
    // From here on just the finished bytes are used; the pool work does not walk the tree.
    auto lock = co_await TakeOwnership();
    const QString folder = LocalFolderPath();
    auto task = OnPool([folder, text] { LibraryFile::Write(folder, text); });
    co_await std::move(task);
}

QCoro::Task<std::optional<LibraryData>> StorageManager::LoadLibrary()
{
    auto lock = co_await TakeOwnership();
    const QString folder = LocalFolderPath();
    auto task = OnPool([folder] { return LibraryFile::Read(folder); });
    try {
        // An error from the pool work is rethrown at this await, back in the coroutine, which is
        // why the flag below can be a plain bool without a lock.
        std::optional<LibraryData> library = co_await std::move(task);
        co_return library;
    } catch (const Framework::Utils::FormatException&) {
        // Remembered because the damaged file has been moved aside: the next load would find no
        // file and look like a first start. Other errors, such as a missing file, do not set it.
        g_libraryFileDamaged = true;
        throw;
    }
}

void StorageManager::AppendShelf(QString& xml, const ShelfPtr& shelf)
{
    LibraryFile::AppendShelf(xml, shelf);
}

QString StorageManager::FormatStringForXml(const QString& s)
{
    return LibraryFile::FormatStringForXml(s);
}

QCoro::Task<void> StorageManager::SaveSettings(Settings settings)
{
    // The settings came in by value, so what is written is the state at the call, not the state
    // once the lock is free.
    auto lock = co_await TakeOwnership();
    const QString folder = LocalFolderPath();
    auto task = OnPool([folder, settings] { SettingsFile::Write(folder, settings); });
    co_await std::move(task);
}

QCoro::Task<std::optional<Settings>> StorageManager::LoadSettings()
{
    auto lock = co_await TakeOwnership();
    const QString folder = LocalFolderPath();
    // Errors pass straight to the caller; unlike LoadLibrary, nothing is remembered about a
    // damaged file.
    auto task = OnPool([folder] { return SettingsFile::Read(folder); });
    std::optional<Settings> settings = co_await std::move(task);
    co_return settings;
}

QString StorageManager::GetThumbnailName(const QUuid& bookId, ThumbnailSize size)
{
    return LocalDataFolders::GetThumbnailName(bookId, size);
}

QString StorageManager::GetBookThumbnailUrl(const QUuid& bookId, ThumbnailSize size)
{
    return LocalDataFolders::GetBookThumbnailUrl(bookId, size);
}

QCoro::Task<void> StorageManager::SaveBookThumbnail(QUuid bookId, QByteArray thumbnail, ThumbnailSize size)
{
    // Writes without asking again after the wait. Use the overload with stillWanted when the book
    // may be removed in the meantime.
    auto lock = co_await TakeOwnership();
    auto task = OnPool([bookId, thumbnail, size] { LocalDataFolders::SaveBookThumbnail(bookId, thumbnail, size); });
    co_await std::move(task);
}

QCoro::Task<bool> StorageManager::SaveBookThumbnail(QUuid bookId, QByteArray thumbnail, ThumbnailSize size,
                                                  std::function<bool()> stillWanted)
{
    auto lock = co_await TakeOwnership();
    // Asked after the wait because the answer can change during it. If a removal of the book held
    // the lock first, the caller's check can now say no, and no thumbnail is written back for a
    // book that is gone. An empty function counts as yes.
    if (stillWanted && !stillWanted())
        co_return false;
    auto task = OnPool([bookId, thumbnail, size] { LocalDataFolders::SaveBookThumbnail(bookId, thumbnail, size); });
    co_await std::move(task);
    co_return true;
}

QCoro::Task<std::unique_ptr<QFile>> StorageManager::GetBookThumbnail(QUuid bookId, ThumbnailSize size)
{
    // Finding the path is pool work and takes no storage lock, so the file can disappear before it
    // is opened below; that ends in the same error path as any other failed open.
    auto task = OnPool([bookId, size] { return LocalDataFolders::GetBookThumbnailPath(bookId, size); });
    const QString path = co_await std::move(task);
    // A QFile can be neither copied nor moved, hence the pointer. The caller owns the open file,
    // and it closes when the pointer goes.
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly))
        Framework::Utils::FileErrors::Throw(*file, QStringLiteral("cannot open the thumbnail"));
    co_return file;
}

QCoro::Task<QString> StorageManager::GetCacheFolder()
{
    // The cache folders are looked up without the storage lock, so these two members can also be
    // called while it is held.
    auto task = OnPool([] { return LocalDataFolders::GetCacheFolder(); });
    QString folder = co_await std::move(task);
    co_return folder;
}

QCoro::Task<QString> StorageManager::GetBookCacheFolder(QUuid bookId)
{
    auto task = OnPool([bookId] { return LocalDataFolders::GetBookCacheFolder(bookId); });
    QString folder = co_await std::move(task);
    co_return folder;
}

QCoro::Task<QString> StorageManager::GetDownloadedBook(BookPtr book)
{
    auto lock = co_await TakeOwnership();
    // The id and the type are read here and passed on as plain values, so the pool does not touch
    // the book. The type is the one the book has once the lock is held, not the one at the call.
    const QUuid id = book->Id;
    const bool isFolder = book->Type == BookType::Folder;
    auto task = OnPool([id, isFolder] { return LocalDataFolders::GetDownloadedBook(id, isFolder); });
    QString path = co_await std::move(task);
    co_return path;
}

QCoro::Task<QString> StorageManager::CreateTargetFile(QUuid bookId)
{
    // The three members that create targets take the lock for the creation alone. It is free again
    // when the path is returned, so writing the download itself happens outside it.
    auto lock = co_await TakeOwnership();
    auto task = OnPool([bookId] { return LocalDataFolders::CreateTargetFile(bookId); });
    QString path = co_await std::move(task);
    co_return path;
}

QCoro::Task<QString> StorageManager::CreateTargetFolder(QUuid bookId)
{
    auto lock = co_await TakeOwnership();
    auto task = OnPool([bookId] { return LocalDataFolders::CreateTargetFolder(bookId); });
    QString path = co_await std::move(task);
    co_return path;
}

QCoro::Task<QString> StorageManager::CreateTargetFileForPage(QString folder, QString pageName)
{
    auto lock = co_await TakeOwnership();
    auto task = OnPool([folder, pageName] { return LocalDataFolders::CreateTargetFileForPage(folder, pageName); });
    QString path = co_await std::move(task);
    co_return path;
}

QCoro::Task<int> StorageManager::GetDownloadedPagesCount(BookPtr book)
{
    auto lock = co_await TakeOwnership();
    // As in GetDownloadedBook, the type tells the pool work whether the copy is a folder of pages
    // or a single file.
    const QUuid id = book->Id;
    const bool isFolder = book->Type == BookType::Folder;
    auto task = OnPool([id, isFolder] { return LocalDataFolders::GetDownloadedPagesCount(id, isFolder); });
    const int count = co_await std::move(task);
    co_return count;
}

QCoro::Task<void> StorageManager::CopyBookToLocal(BookPtr book)
{
    // Read at the call, before anything is awaited. The copy runs without the storage lock, so a
    // long one does not hold up other loads and saves.
    const QString source = book->FullPath;
    const QUuid id = book->Id;
    const bool isFolder = book->Type == BookType::Folder;
    auto task = OnPool([source, id, isFolder] { LocalDataFolders::CopyBookToLocal(source, id, isFolder); });
    co_await std::move(task);
}

QCoro::Task<void> StorageManager::RemoveDownloadedBook(BookPtr book)
{
    // Takes the lock itself, so a caller that already holds it would wait for ever.
    // RemoveBookFromStorage releases its own first.
    auto lock = co_await TakeOwnership();
    const QUuid id = book->Id;
    const bool isFolder = book->Type == BookType::Folder;
    auto task = OnPool([id, isFolder] { LocalDataFolders::RemoveDownloadedBook(id, isFolder); });
    co_await std::move(task);
}

QCoro::Task<void> StorageManager::DeleteBookFromDevice(BookPtr book)
{
    const QString path = book->FullPath;
    const bool isFolder = book->Type == BookType::Folder;
    // Either sign is enough to make the book remote: a book with IsRemote false in a OneDrive
    // folder still counts as remote, and the deletion is told so.
    const bool isRemote = book->IsRemote || book->FolderType != FolderType::Local;
    auto task = OnPool([path, isFolder, isRemote] {
        // The granted folders are read when the work runs, so the deletion is judged by the grants
        // of that moment, not by those at the call.
        const auto grants = Platform::FutureAccessListManager::Entries();
        LocalDataFolders::DeleteBookFromDevice(path, isFolder, isRemote, grants.values());
    });
    co_await std::move(task);
}

} // namespace Quillbeck::Vellix::Model::Storage
