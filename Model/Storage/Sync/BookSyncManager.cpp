/*
 * Shares reading statuses between devices through one roaming file. SaveBookStatus collects local
 * statuses in a queue, PushAllSyncStatuses writes the queue to the file, and Pull matches the
 * file's records to books and applies the newer ones. The lock from TakeOwnership guards changes
 * to the queue's content and is held through each push, each pull and the clearing of the file,
 * across their waits. Initialize subscribes to roaming changes and pulls once; later change events
 * start further pulls. With Settings' SyncEnabled off, saving, pushing and pulling return without
 * doing anything.
 */
#include "Model/Storage/Sync/BookSyncManager.h"

#include "Framework/Utils/Exceptions.h"
#include "Framework/Utils/ThreadHelper.h"
#include "Model/Library.h"
#include "Model/Settings.h"
#include "Model/Storage/StorageManager.h"
#include "Model/Storage/Sync/RoamingStatusFile.h"
#include "Platform/RoamingData.h"

#include <QCoreApplication>
#include <QHash>
#include <QLoggingCategory>
#include <QSet>
#include <QThread>

Q_LOGGING_CATEGORY(lcSync, "vellix.model.sync")

namespace Quillbeck::Vellix::Model::Storage::Sync {

using Framework::Utils::AsyncMutex;
using Framework::Utils::ArgumentNullException;
using Framework::Utils::ThreadHelper;
using Framework::Utils::TimeoutException;

std::shared_ptr<BookSyncManager> BookSyncManager::InstancePtr()
{
    // Checked on each call, not just the first, so work on the pool must be handed what it needs
    // instead of asking for the instance.
    Framework::Utils::ThreadHelper::EnsureOnUiThread("BookSyncManager::Instance");
    // Never destroyed: a push may still be finishing while the process ends.
    static auto* instance = new std::shared_ptr<BookSyncManager>(
        std::make_shared<BookSyncManager>(Platform::RoamingData::Current()));
    return *instance;
}

BookSyncManager& BookSyncManager::Instance()
{
    return *InstancePtr();
}

// Both providers may be empty: sizes then come from the book's GetSyncSize, and Books() falls back
// to the library.
BookSyncManager::BookSyncManager(Platform::RoamingData& roaming, BooksProvider books, SyncSizeProvider sizes)
    : _roaming(roaming), _books(std::move(books)), _sizes(sizes ? std::move(sizes) : SyncSizeProvider([](BookPtr book) { return book->GetSyncSize(); }))
{
}

BookSyncManager::~BookSyncManager()
{
    // The registered handler captures this, so it must be removed before the object goes.
    Unsubscribe();
}

QString BookSyncManager::RoamingFilePath() const
{
    return _roaming.RoamingFolder() + u'/' + RoamingStatusFile::FileName;
}

std::optional<QDateTime> BookSyncManager::LastSyncDate() const
{
    return Settings::Instance().LastSyncDate;
}

QList<BookSyncItem> BookSyncManager::QueuedItems() const
{
    return _newItems ? *_newItems : QList<BookSyncItem>{};
}

std::vector<BookPtr> BookSyncManager::Books() const
{
    return _books ? _books() : Library::Instance().GetAllBooks();
}

QCoro::Task<AsyncMutex::Lock> BookSyncManager::TakeOwnership()
{
    co_return co_await _sl.LockAsync();
}

qint64 BookSyncManager::PushLimitBytes() const
{
    int quota = _roaming.RoamingStorageQuota();
    // A quota of zero or less is no usable figure; taken as it is, it would leave no room for a
    // single record.
    if (quota <= 0)
        quota = Platform::RoamingData::DefaultQuotaKilobytes;
    // A tenth of the quota stays free.
    return qint64(quota) * 1024 * 9 / 10;
}

QCoro::Task<void> BookSyncManager::SaveSettings()
{
    // A copy, so settings changed while the save is waiting do not alter what is being saved.
    const Settings snapshot = Settings::Instance();
    auto save = StorageManager::SaveSettings(snapshot);
    co_await std::move(save);
}

// ---------------------------------------------------------------- queue and push

QCoro::Task<void> BookSyncManager::SaveBookStatus(BookPtr book)
{
    if (!book)
        throw ArgumentNullException("book can't be null");
    if (!Settings::Instance().SyncEnabled)
        co_return;
    if (!_newItems)
        _newItems.emplace();
    // Measured before the lock is taken, so a slow measurement holds up neither a push nor a pull.
    auto measure = _sizes(book);
    const int32_t size = co_await std::move(measure);
    // Taken after the measurement and before waiting for the lock, so the status and its time are
    // those of this moment, however long the lock takes.
    BookSyncItem item(*book, size);
    if (!item.CanBeWritten()) {
        qCInfo(lcSync) << "Not sharing the status of a book whose name a record cannot hold";
        co_return;
    }
    auto lock = co_await TakeOwnership();
    // Disable() may have dropped the queue during the waits above, and the lines below need one.
    if (!_newItems)
        _newItems.emplace();
    // Keeps one entry per name and size. Statuses "3/10" and then "4/10" of the same book leave
    // only "4/10", placed at the end.
    _newItems->removeIf([&](const BookSyncItem& queued) { return queued.IsEqualTo(item); });
    _newItems->append(std::move(item));
}

QCoro::Task<void> BookSyncManager::PushAllSyncStatuses()
{
    if (!Settings::Instance().SyncEnabled || !_newItems || _newItems->isEmpty())
        co_return;
    auto lock = co_await TakeOwnership();
    // Asked again because the wait for the lock may have let another push empty the queue, or
    // Disable() drop it.
    if (!Settings::Instance().SyncEnabled || !_newItems || _newItems->isEmpty())
        co_return;
    const QList<BookSyncItem> queued = *_newItems;
    const QString path = RoamingFilePath();
    const qint64 limit = PushLimitBytes();
    auto push = ThreadHelper::RunOnPool(&RoamingStatusFile::Push, path, queued, limit);
    // If the push throws, the lines below are skipped and the queue stays as it was, to be tried
    // again by the next push.
    const int written = co_await std::move(push);
    // Our own write is no news to pull.
    _roaming.NoteOwnChange();
    // Nothing is queued while the lock is held, so the queue is exactly what was written.
    _newItems->clear();
    qCDebug(lcSync) << "Pushed" << queued.size() << "statuses;" << written << "in the roaming file";
}

QCoro::Task<void> BookSyncManager::PushBeforeQuit(int timeoutMs)
{
    try {
        // Errors end in the log here, so a failed or slow push does not keep the caller from going
        // on to quit.
        auto push = PushAllSyncStatuses();
        auto bounded = ThreadHelper::TimeoutAfter(std::move(push), timeoutMs);
        co_await std::move(bounded);
    } catch (const TimeoutException&) {
        qCWarning(lcSync) << "Pushing the reading statuses took too long; quitting without waiting";
    } catch (const std::exception& error) {
        qCWarning(lcSync) << "Pushing the reading statuses failed:" << error.what();
    }
}

// ---------------------------------------------------------------- pull

QCoro::Task<std::optional<QList<BookSyncItem>>> BookSyncManager::GetRoamingData(std::optional<QDateTime> since)
{
    // An empty optional means that the file could not be read; an empty list means that nothing in
    // it is newer than since.
    const QString path = RoamingFilePath();
    QList<BookSyncItem> items;
    try {
        auto read = ThreadHelper::RunOnPool(&RoamingStatusFile::ReadRecords, path);
        items = co_await std::move(read);
    } catch (const std::exception& error) {
        qCWarning(lcSync) << "The roaming statuses cannot be read:" << error.what();
        co_return std::nullopt;
    }
    // A record stamped exactly at since is dropped too; without a date every record that was read
    // is kept.
    if (since)
        items.removeIf([&](const BookSyncItem& item) { return item.SyncedAt <= *since; });
    co_return items;
}

QCoro::Task<void> BookSyncManager::SynchronizeLocal(bool forceResyncAll)
{
    // No list means the books of Books(); SynchronizeBooks passes its own list, and an empty one
    // there stays empty.
    auto pull = Pull(std::nullopt, forceResyncAll);
    co_await std::move(pull);
}

QCoro::Task<int> BookSyncManager::SynchronizeBooks(std::vector<BookPtr> books, bool forceResyncAll)
{
    std::optional<std::vector<BookPtr>> given(std::move(books));
    auto pull = Pull(std::move(given), forceResyncAll);
    co_return co_await std::move(pull);
}

QCoro::Task<int> BookSyncManager::Pull(std::optional<std::vector<BookPtr>> givenBooks, bool forceResyncAll)
{
    if (!Settings::Instance().SyncEnabled)
        co_return 0;
    // Held from the read to the last applied status, so no push of this manager rewrites the file
    // and Disable() does not clear it in between.
    auto lock = co_await TakeOwnership();
    // Taken before the file is read, so a record stamped while the pull runs is later than the
    // date stored at the end.
    const QDateTime syncDate = QDateTime::currentDateTimeUtc();
    std::optional<QDateTime> since;
    if (!forceResyncAll)
        since = Settings::Instance().LastSyncDate;
    auto read = GetRoamingData(since);
    const std::optional<QList<BookSyncItem>> items = co_await std::move(read);
    if (!items || items->isEmpty())
        co_return 0;

    const std::vector<BookPtr> books = givenBooks ? std::move(*givenBooks) : Books();
    // Several books may share a file name, so each name leads to a list, and kind and size decide
    // among them below. Isolated files take no part.
    QHash<QString, std::vector<BookPtr>> byName;
    for (const BookPtr& book : books)
        if (book && !book->IsIsolatedFile())
            byName[book->FileName].push_back(book);

    // A refresh or a removal may take books out of the library while this pull waits: a
    // status goes only to a book that is still there.
    QSet<const Book*> inLibrary;
    // Books missing from the library at the start, as a caller's own list may contain, are
    // remembered as such and not mistaken for removed ones.
    for (const BookPtr& book : Books())
        inLibrary.insert(book.get());
    auto leftTheLibrary = [&](const BookPtr& book) {
        if (!inLibrary.contains(book.get()))
            return false;
        // Fetched anew on each call, because the library may have changed during the last wait.
        const auto now = Books();
        return std::find(now.begin(), now.end(), book) == now.end();
    };

    // A set, so a book that takes two records in one pull counts once in the result and in the
    // event.
    QSet<const Book*> updated;
    for (const BookSyncItem& item : *items) {
        const auto found = byName.constFind(item.Name);
        if (found == byName.constEnd())
            continue;
        for (const BookPtr& book : *found) {
            // Kind and date cost nothing to compare, so they come before the size, which has to be
            // awaited.
            if (!item.IsForKindOf(*book))
                continue;
            // The local state is as new or newer.
            if (book->LocalSaveDate && item.SyncedAt <= *book->LocalSaveDate)
                continue;
            try {
                auto measure = _sizes(book);
                const int32_t size = co_await std::move(measure);
                if (size != item.Size)
                    continue;
                // Read on while the size was measured: the local state is newer now.
                if (book->LocalSaveDate && item.SyncedAt <= *book->LocalSaveDate)
                    continue;
                if (leftTheLibrary(book))
                    continue;
                // Applying also sets the book's LocalSaveDate to the record's time, so the newest
                // record wins in whatever order they come. After one from 10:00, one from 9:00 is
                // skipped; the other way round, both are applied in turn.
                auto apply = BookSyncItem::SynchronizeBook(book, item);
                co_await std::move(apply);
                updated.insert(book.get());
            } catch (const std::exception& error) {
                // Caught per book, so one that cannot be measured or saved does not stop the
                // others.
                qCWarning(lcSync) << "A shared status was not applied to" << book->FileName << ":" << error.what();
            }
        }
    }
    // Released before saving the settings and raising the event, so a BooksSynchronized handler
    // that waits for a push or another pull is not waiting for this one.
    lock.Release();

    // LastSyncDate moves only when at least one book changed; a pull that applied nothing leaves
    // the settings unsaved and raises no event.
    if (updated.isEmpty())
        co_return 0;
    Settings::Instance().LastSyncDate = syncDate;
    auto save = SaveSettings();
    co_await std::move(save);
    const int count = static_cast<int>(updated.size());
    BooksSynchronized.Raise(count);
    co_return count;
}

// ---------------------------------------------------------------- switching

void BookSyncManager::Subscribe()
{
    // The token doubles as the subscribed flag, so a second call adds no second handler.
    if (_dataChangedToken)
        return;
    // Added before watching starts, so a change reported at once already finds its handler.
    _dataChangedToken = _roaming.DataChanged.Add([this] { Current_DataChanged(); });
    _roaming.StartWatching(RoamingStatusFile::FileName);
}

void BookSyncManager::Unsubscribe()
{
    if (!_dataChangedToken)
        return;
    _roaming.DataChanged.Remove(*_dataChangedToken);
    _dataChangedToken.reset();
    // Other subscribers may share the same roaming object, so watching stops only when the last
    // handler has gone.
    if (!_roaming.DataChanged.HasHandlers())
        _roaming.StopWatching();
}

void BookSyncManager::Current_DataChanged()
{
    const char* what = "pulling the reading statuses after the roaming data changed";
    // Nobody awaits this pull, so it holds a shared pointer to the manager until it ends. A
    // manager not owned by a shared_ptr has none to give, and its owner must keep it alive for
    // that time.
    if (auto self = weak_from_this().lock())
        ThreadHelper::FireAndForget(PullKeepingAlive(std::move(self)), what);
    else
        ThreadHelper::FireAndForget(SynchronizeLocal(true), what);
}

QCoro::Task<void> BookSyncManager::PullKeepingAlive(std::shared_ptr<BookSyncManager> self)
{
    // Every record counts: what arrives now was stamped when it was read on the other
    // device, usually before this device's last pull. Each book's own save date still
    // keeps older statuses out.
    auto pull = self->SynchronizeLocal(true);
    co_await std::move(pull);
}

QCoro::Task<void> BookSyncManager::Initialize()
{
    if (!Settings::Instance().SyncEnabled)
        co_return;
    // Subscribed before the pull, so a change that arrives meanwhile starts a second pull, which
    // waits for the lock, instead of being missed.
    Subscribe();
    // Every record counts: a status is dated when its page was read, often well before
    // the other device pushed it, so LastSyncDate would hide it.
    auto pull = SynchronizeLocal(true);
    co_await std::move(pull);
}

QCoro::Task<void> BookSyncManager::Enable()
{
    // Set before Initialize(), which does nothing while the flag is off.
    Settings::Instance().SyncEnabled = true;
    auto save = SaveSettings();
    co_await std::move(save);
    auto initialize = Initialize();
    co_await std::move(initialize);
}

QCoro::Task<void> BookSyncManager::Disable()
{
    // Turned off first, so calls from here on return at once, and a push already waiting for the
    // lock sees the flag when it gets its turn.
    Settings::Instance().SyncEnabled = false;
    auto save = SaveSettings();
    co_await std::move(save);
    Unsubscribe();
    // Waits for a running push or pull to finish. The file is then cleared under the same lock, so
    // no push can write to it midway.
    auto lock = co_await TakeOwnership();
    _newItems.reset();
    const QString path = RoamingFilePath();
    auto clear = ThreadHelper::RunOnPool(&RoamingStatusFile::Clear, path);
    co_await std::move(clear);
}

} // namespace Quillbeck::Vellix::Model::Storage::Sync
