/*
 * Keeps the finished pages of one book as files and remembers in memory which page numbers exist.
 * Initialize tidies the book's folder on the pool and then publishes the book id, processing key
 * and page index that later calls are compared with. Stores, lookups and reads take the same lock
 * before that comparison and hold it across their pool work. A failed store turns the cache off,
 * and calls made afterwards are turned away by the flag.
 */
#include "Model/Parsers/ReadCacheManager.h"

#include "Framework/Utils/AsyncMutex.h"
#include "Framework/Utils/AtomicFile.h"
#include "Framework/Utils/Exceptions.h"
#include "Framework/Utils/FileErrors.h"
#include "Framework/Utils/StorageFolderExtensions.h"
#include "Framework/Utils/ThreadHelper.h"
#include "Model/Storage/LocalDataFolders.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QSet>
#include <QStandardPaths>

#include <atomic>
#include <chrono>

Q_LOGGING_CATEGORY(lcReadCache, "vellix.parsers.readcache")

namespace Quillbeck::Vellix::Model::Parsers {

using namespace Quillbeck::Framework::Utils;

namespace {

constexpr std::chrono::milliseconds kLockWait{2000};
const QString kProcessingFile = QStringLiteral("processing");
const QString kPartialSuffix = QStringLiteral(".partial");

// Page numbers believed to have a file in the current book's folder. Apart from ResetForTesting,
// it is changed only while _sl is held.
QSet<int> _pages;
std::atomic_bool _useCache{true};
// Needed even on a single thread: each co_await on pool work lets other calls run, and they must
// not see or change a half-switched book.
AsyncMutex _sl;
QUuid _bookId;
// The processing the indexed pages were made with; empty until the first Initialize.
QString _processingKey;

// Whether a call is about what the cache holds; read under the lock.
bool IsCurrent(const QUuid& bookId, const PageProcessing& processing)
{
    // Key() never gives an empty text, so an empty _processingKey means that no book is ready.
    return !_processingKey.isEmpty() && bookId == _bookId && processing.Key() == _processingKey;
}

// A name the cache wrote for a page: decimal digits exactly as GetFileName gives them.
std::optional<int> PageNumberOf(const QString& name)
{
    // The number is turned back into a name and compared: "007" parses as 7 but comes back as "7",
    // so it is refused. Otherwise two files could stand for one page.
    bool ok = false;
    const int number = name.toInt(&ok);
    if (!ok || ReadCacheManager::GetFileName(number) != name)
        return std::nullopt;
    return number;
}

QString OptionalText(const std::optional<int>& value)
{
    // The dash keeps an unset target apart from a target of 0.
    return value ? QString::number(*value) : QStringLiteral("-");
}

// Callers keep the result in a local variable, so the lock lasts through their later co_awaits
// until the coroutine ends. An empty result means the wait ran out.
QCoro::Task<std::optional<AsyncMutex::Lock>> TakeOwnership()
{
    co_return co_await _sl.LockAsync(kLockWait);
}

void MakeFolder(const QString& folder)
{
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir())
        FileErrors::Throw(folder, QStringLiteral("cannot create the cache folder"));
}

// Indexes the book's folder; drops what was made with other processing, and the leftovers
// of stores that never finished.
QSet<int> PrepareBookFolder(const QUuid& bookId, const QString& processingKey)
{
    const QString cache = Storage::LocalDataFolders::GetCacheFolder();
    const QString book = Storage::LocalDataFolders::GetBookCacheFolder(bookId);
    StorageFolderExtensions::DeleteSubfolder(cache, StorageDeleteOption::PermanentDelete, book);
    QDir dir(book);
    QFile record(dir.filePath(kProcessingFile));
    QString stored;
    // A missing or unreadable record leaves the text empty, which matches no key, so the pages are
    // treated as outdated.
    if (record.open(QIODevice::ReadOnly))
        stored = QString::fromUtf8(record.readAll());
    record.close();
    const bool matches = stored == processingKey;
    QSet<int> pages;
    const QStringList files = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : files) {
        // A leftover that cannot be removed is harmless to the index, since such names are never
        // inserted.
        if (name.endsWith(kPartialSuffix) || AtomicFile::IsTemporaryName(name)) {
            QFile::remove(dir.filePath(name));
            continue;
        }
        const std::optional<int> number = PageNumberOf(name);
        if (!number)
            continue;
        if (!matches) {
            // This failure must stop the preparation: the record is about to get the new key, and
            // a surviving old page would then pass as current next time.
            if (!QFile::remove(dir.filePath(name)))
                FileErrors::Throw(dir.filePath(name), QStringLiteral("cannot delete an outdated cached page"));
            continue;
        }
        pages.insert(*number);
    }
    // Written only after the outdated pages are gone. If the process stops halfway, the old key is
    // still on disk and the next Initialize deletes the rest.
    if (!matches)
        AtomicFile::Write(dir.filePath(kProcessingFile), processingKey.toUtf8());
    return pages;
}

// Runs on the pool and works only from its arguments; the index is updated by AddPageAsync back in
// the coroutine.
void StorePage(const QString& book, int pageNumber, const QByteArray& bytes)
{
    const QString target = QDir(book).filePath(ReadCacheManager::GetFileName(pageNumber));
    try {
        // Clear empties the cache folder while the book stays current, so the book's folder may
        // have to be made again.
        MakeFolder(book);
        AtomicFile::Write(target, bytes);
    } catch (...) {
        // An older copy of the page must not outlive the index entry either.
        QFile::remove(target);
        throw;
    }
}

QByteArray ReadPage(const QString& book, int pageNumber)
{
    QFile file(QDir(book).filePath(ReadCacheManager::GetFileName(pageNumber)));
    if (!file.open(QIODevice::ReadOnly))
        FileErrors::Throw(file, QStringLiteral("cannot read a cached page"));
    QByteArray bytes = file.readAll();
    // readAll reports a failure only through error(); without this check a shortened page would be
    // returned as whole.
    if (file.error() != QFileDevice::NoError)
        FileErrors::Throw(file, QStringLiteral("cannot read a cached page"));
    return bytes;
}

// The parameters are taken by value because the coroutine may be suspended long after the caller's
// own objects are gone.
QCoro::Task<void> AddPageAsync(QUuid bookId, PageProcessing processing, int pageNumber, QByteArray bytes)
{
    // An empty stream is no page; serving it later would only show an error.
    if (!_useCache || bytes.isEmpty())
        co_return;
    std::optional<AsyncMutex::Lock> lock = co_await TakeOwnership();
    if (!lock) {
        qCWarning(lcReadCache) << "page" << pageNumber << "not cached: the cache stayed busy";
        co_return;
    }
    // Tested after the wait, since an Initialize may have switched the book while this store was
    // queued.
    if (!IsCurrent(bookId, processing)) {
        // Made for a book or settings the reader has left meanwhile.
        qCDebug(lcReadCache) << "page" << pageNumber << "not cached: it belongs to another book or processing";
        co_return;
    }
    const QString book = ReadCacheManager::BookCacheFolder(_bookId);
    try {
        auto work = [book, pageNumber, bytes] { StorePage(book, pageNumber, bytes); };
        co_await ThreadHelper::RunOnPool(std::move(work));
        // Indexed only once the file is written, so a lookup does not promise a page that is still
        // on its way.
        _pages.insert(pageNumber);
    } catch (const std::exception& e) {
        // The exception ends here, so the caller's task completes normally.
        qCWarning(lcReadCache) << "page cache disabled: storing page" << pageNumber << "failed:" << e.what();
        _pages.remove(pageNumber);
        _useCache = false;
    }
}

} // namespace

QString PageProcessing::Key() const
{
    // The colour values count only in night mode, so changing them while it is off keeps the pages
    // valid. Seventeen digits tell any two different doubles apart. The defaults give
    // "1;night=0;whites=0;r=0;g=0;b=0;crop=0;width=-;height=-".
    return QStringLiteral("1;night=%1;whites=%2;r=%3;g=%4;b=%5;crop=%6;width=%7;height=%8")
        .arg(NightMode ? 1 : 0)
        .arg(NightMode ? Whites : 0, 0, 'g', 17)
        .arg(NightMode ? R : 0, 0, 'g', 17)
        .arg(NightMode ? G : 0, 0, 'g', 17)
        .arg(NightMode ? B : 0, 0, 'g', 17)
        .arg(Crop ? 1 : 0)
        .arg(OptionalText(TargetWidth), OptionalText(TargetHeight));
}

// PageNumberOf relies on this format: files named in another way are neither indexed nor deleted
// as outdated.
QString ReadCacheManager::GetFileName(int pageNumber)
{
    return QString::number(pageNumber);
}

QString ReadCacheManager::CacheFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/cache");
}

QString ReadCacheManager::BookCacheFolder(const QUuid& bookId)
{
    // Stores and reads use this path while PrepareBookFolder asks LocalDataFolders; both must name
    // the same folder, or indexed pages would not be found.
    return CacheFolder() + QLatin1Char('/') + bookId.toString(QUuid::WithoutBraces);
}

QCoro::Task<void> ReadCacheManager::Initialize(QUuid bookId, PageProcessing processing)
{
    std::optional<AsyncMutex::Lock> lock = co_await TakeOwnership();
    if (!lock)
        throw TimeoutException("the page cache stayed busy");
    const QString key = processing.Key();
    // Until the folder is ready nothing is current: a failure leaves no book to serve.
    _bookId = QUuid();
    _processingKey.clear();
    _pages.clear();
    auto work = [bookId, key] { return PrepareBookFolder(bookId, key); };
    QSet<int> pages = co_await ThreadHelper::RunOnPool(std::move(work));
    // Published only after the folder work succeeded. The enabled flag is not touched, so after a
    // failed store a newly initialised book is indexed but still not served.
    _pages = std::move(pages);
    _bookId = bookId;
    _processingKey = key;
}

// The lock is released with the answer, so the page may be gone by the time it is fetched;
// GetPageFromCache therefore checks everything again.
QCoro::Task<bool> ReadCacheManager::IsPageInCache(QUuid bookId, PageProcessing processing, int pageNumber)
{
    if (!_useCache)
        co_return false;
    std::optional<AsyncMutex::Lock> lock = co_await TakeOwnership();
    if (!lock)
        co_return false;
    co_return IsCurrent(bookId, processing) && _pages.contains(pageNumber);
}

QCoro::Task<std::unique_ptr<QBuffer>> ReadCacheManager::GetPageFromCache(QUuid bookId, PageProcessing processing,
                                                                         int pageNumber)
{
    // This first test spares callers of a disabled cache the wait for the lock.
    if (!_useCache)
        throw InvalidOperationException("cache feature is disabled");
    std::optional<AsyncMutex::Lock> lock = co_await TakeOwnership();
    if (!lock)
        throw TimeoutException("the page cache stayed busy");
    // Checked under the same hold as the read: nothing may switch the book in between.
    if (!_useCache)
        throw InvalidOperationException("cache feature is disabled");
    if (!IsCurrent(bookId, processing) || !_pages.contains(pageNumber))
        throw ArgumentException("pageNumber not found in cache", "pageNumber");
    const QString book = BookCacheFolder(_bookId);
    QByteArray bytes;
    try {
        auto work = [book, pageNumber] { return ReadPage(book, pageNumber); };
        bytes = co_await ThreadHelper::RunOnPool(std::move(work));
    } catch (const FileNotFoundException&) {
        // Deleted behind the cache's back: the page will be made again.
        _pages.remove(pageNumber);
        throw;
    }
    auto stream = std::make_unique<QBuffer>();
    // The data has to be set before opening, because QBuffer ignores setData while it is open.
    stream->setData(bytes);
    stream->open(QIODevice::ReadWrite);
    stream->seek(stream->size());
    co_return stream;
}

// A plain function rather than a coroutine, so the copy is made before anything can suspend. With
// 1000 bytes and the position at 200, the last 800 are stored; no content, or a position at the
// end, gives empty bytes, which AddPageAsync ignores.
QCoro::Task<void> ReadCacheManager::AddPageToCache(QUuid bookId, PageProcessing processing, int pageNumber,
                                                   const PageInfo& pageInfo)
{
    // The bytes are taken now: the caller may dispose the page while the store waits.
    QByteArray bytes;
    if (QBuffer* content = pageInfo.Content())
        bytes = content->data().mid(content->pos());
    return AddPageAsync(bookId, std::move(processing), pageNumber, std::move(bytes));
}

QCoro::Task<void> ReadCacheManager::Clear()
{
    std::optional<AsyncMutex::Lock> lock = co_await TakeOwnership();
    if (!lock)
        throw TimeoutException("the page cache stayed busy");
    // Emptied before the deletion, so a failure halfway leaves no deleted page listed. The book
    // and key stay, and the open book can go on storing pages.
    _pages.clear();
    auto work = [] {
        StorageFolderExtensions::DeleteFolderContents(Storage::LocalDataFolders::GetCacheFolder(),
                                                      StorageDeleteOption::PermanentDelete);
    };
    co_await ThreadHelper::RunOnPool(std::move(work));
}

bool ReadCacheManager::IsEnabled()
{
    return _useCache;
}

// Takes no lock, so no cache call may be in progress. Files on disk are left as they are, for the
// next Initialize to index.
void ReadCacheManager::ResetForTesting()
{
    _pages.clear();
    _useCache = true;
    _bookId = QUuid();
    _processingKey.clear();
}

} // namespace Quillbeck::Vellix::Model::Parsers
