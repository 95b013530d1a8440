#pragma once
#include "Framework/Utils/AsyncMutex.h"
#include "Framework/Utils/Event.h"
#include "Model/Book.h"
#include "Model/Storage/IBookSyncManager.h"
#include "Model/Storage/Sync/BookSyncItem.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Quillbeck::Vellix::Platform {
class RoamingData;
}

namespace Quillbeck::Vellix::Model::Storage::Sync {

// Shares the reading status of the books between the user's devices through the roaming
// file "_syncedStatuses". Statuses saved with synchronisation are queued; a push (hiding
// the window, quitting) merges the queue into the file; a pull (start, resume, a change of
// the roaming data, the end of every refresh) applies the file's newer statuses to the
// library's books. Books match by file name, kind and sync size. Nothing happens while
// Settings::SyncEnabled is false.
//
// A main-thread object. Queue and file are worked on under one asynchronous lock, waited
// for without a time-out; the file I/O runs on the pool with copies.
class BookSyncManager final : public IBookSyncManager, public std::enable_shared_from_this<BookSyncManager>
{
public:
    using BooksProvider = std::function<std::vector<BookPtr>()>;
    using SyncSizeProvider = std::function<QCoro::Task<int32_t>(BookPtr)>;

    // At quit the push gets this long before the process ends without it.
    static constexpr int QuitPushTimeoutMs = 3000;

    // The process's manager, created on first use over the platform's roaming data and
    // the library's books. Main thread.
    static BookSyncManager& Instance();
    static std::shared_ptr<BookSyncManager> InstancePtr();

    // A manager of its own (tests: one per simulated device). Without a books provider the
    // library's books are used; without a size provider, Book::GetSyncSize.
    explicit BookSyncManager(Platform::RoamingData& roaming, BooksProvider books = {}, SyncSizeProvider sizes = {});
    ~BookSyncManager() override;
    BookSyncManager(const BookSyncManager&) = delete;
    BookSyncManager& operator=(const BookSyncManager&) = delete;

    // Queues the book's current status in place of a queued one of the same book. Failures
    // of the sync size reach the caller. A book whose name a record cannot hold (a line
    // break in it) is not shared.
    QCoro::Task<void> SaveBookStatus(BookPtr book) override;

    // Merges the queue into the roaming file. The queue is emptied only once the file is
    // written; a failure reaches the caller and the statuses stay queued for the next push.
    QCoro::Task<void> PushAllSyncStatuses();
    // The push for quitting: waits at most timeoutMs, then lets the process go; never fails
    // (a failure or a time-out is logged).
    QCoro::Task<void> PushBeforeQuit(int timeoutMs = QuitPushTimeoutMs);

    // Applies the roaming statuses newer than each matching book's last local save. With
    // forceResyncAll every record counts; otherwise only those newer than LastSyncDate
    // (start-up, resume, the data-changed event and refreshes all pull every record:
    // records arrive after the moment they were taken). A
    // record that does not read, a book whose size cannot be had or whose save fails is
    // skipped. An unreadable roaming file changes nothing.
    QCoro::Task<void> SynchronizeLocal(bool forceResyncAll) override;
    // The same over the books given (no library needed).
    QCoro::Task<int> SynchronizeBooks(std::vector<BookPtr> books, bool forceResyncAll);

    // Start-up: when synchronisation is on, watches the roaming data and pulls every record.
    QCoro::Task<void> Initialize();
    // The settings switch. Disable also empties the roaming file (the shared statuses of
    // every device go) and forgets the queue.
    QCoro::Task<void> Enable();
    QCoro::Task<void> Disable();

    // The roaming data changed: pull every record (records arrive after the moment they
    // were taken, so LastSyncDate would hide them); failures are logged. The pull keeps a
    // manager that is held by a shared pointer alive.
    void Current_DataChanged();

    // When the last pull that changed a book ran; nothing before the first one.
    std::optional<QDateTime> LastSyncDate() const;
    QString RoamingFilePath() const;
    // The statuses waiting for the next push.
    QList<BookSyncItem> QueuedItems() const;

    // Raised after a pull that changed books, with the number changed.
    Framework::Utils::Event<int> BooksSynchronized;

private:
    QCoro::Task<Framework::Utils::AsyncMutex::Lock> TakeOwnership();
    // The pull over the books given, or (without) over the provider's books of the moment.
    QCoro::Task<int> Pull(std::optional<std::vector<BookPtr>> books, bool forceResyncAll);
    std::vector<BookPtr> Books() const;
    // Nothing when the file cannot be read; only the items later than `since` when given.
    QCoro::Task<std::optional<QList<BookSyncItem>>> GetRoamingData(std::optional<QDateTime> since);
    qint64 PushLimitBytes() const;
    static QCoro::Task<void> SaveSettings();
    static QCoro::Task<void> PullKeepingAlive(std::shared_ptr<BookSyncManager> self);
    void Subscribe();
    void Unsubscribe();

    Platform::RoamingData& _roaming;
    BooksProvider _books;
    SyncSizeProvider _sizes;
    std::optional<QList<BookSyncItem>> _newItems;
    Framework::Utils::AsyncMutex _sl;
    std::optional<Framework::Utils::Event<>::Token> _dataChangedToken;
};

} // namespace Quillbeck::Vellix::Model::Storage::Sync
