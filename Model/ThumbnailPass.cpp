/*
 * Makes book thumbnails with blocking calls and writes the finished files in groups under the
 * storage lock. A Lease lends a job one set of buffers, which MakeThumbnailOnThisThread fills and
 * reuses. ThumbnailWriter::Write queues an item and suspends; a single Drain coroutine takes the
 * whole queue, spreads the files over pool jobs, records each result and wakes the waiting
 * callers. The scratch sets are guarded by a mutex, while the writer's queue and its draining flag
 * have no lock and must stay on one thread.
 */
#include "Model/ThumbnailPass.h"

#include "Framework/Graphics/ImageOperations.h"
#include "Framework/Utils/Exceptions.h"
#include "Framework/Utils/ThreadHelper.h"
#include "Model/Storage/LocalDataFolders.h"
#include "Model/Storage/StorageManager.h"
#include "Model/ThumbnailStageClock.h"

namespace Quillbeck::Vellix::Model {

using Framework::Graphics::ImageCodec;
using Framework::Graphics::ImageOperations;
using Framework::Utils::InvalidOperationException;
using Framework::Utils::ThreadHelper;
using Clock = std::chrono::steady_clock;
using CpuClock = ImageCodec::ThreadCpuClock;
using Stage = ThumbnailStageClock::Stage;

// ---------------------------------------------------------------- scratch

ThumbnailScratch::Lease::Lease(std::shared_ptr<ThumbnailScratch> owner) : _owner(std::move(owner))
{
    {
        std::lock_guard guard(_owner->_mutex);
        if (!_owner->_free.empty()) {
            // The set used last: its memory is the likeliest to be in the cache still.
            _buffers = std::move(_owner->_free.back());
            _owner->_free.pop_back();
            return;
        }
        // Counted under the lock, while the allocation below waits until the lock is released, so
        // that other jobs are not held up by it.
        ++_owner->_made;
    }
    _buffers = std::make_unique<Buffers>();
}

ThumbnailScratch::Lease::~Lease()
{
    // The guard is released before the member _owner is destroyed, so the mutex still exists even
    // when this lease holds the last reference to the scratch.
    std::lock_guard guard(_owner->_mutex);
    _owner->_free.push_back(std::move(_buffers));
}

size_t ThumbnailScratch::SetsMade() const
{
    std::lock_guard guard(_mutex);
    return _made;
}

// ---------------------------------------------------------------- the pool job

QByteArray MakeThumbnailOnThisThread(const Parsers::IBookParser::ThumbnailReader& read, QSize size,
                                     ThumbnailScratch::Buffers& scratch)
{
    const CpuClock::time_point readStart = CpuClock::now();
    const bool found = read(scratch.page);
    // Booked before the result is checked, so a book without an image still counts its reading
    // time. The clock measures the current thread, so start and end must be read on the same one.
    ThumbnailStageClock::Add(Stage::Read, CpuClock::now() - readStart);
    if (!found || scratch.page.isEmpty())
        throw InvalidOperationException("Could not generate thumbnail.");
    ImageCodec::StageTimes times;
    QByteArray thumbnail;
    // The format test gets at most the first 20 bytes; the minimum keeps first() within a shorter
    // page.
    if (ImageCodec::IsWebP(scratch.page.first(std::min<qsizetype>(scratch.page.size(), 20)))) {
        const CpuClock::time_point convertStart = CpuClock::now();
        const QByteArray jpeg = ImageOperations::ConvertWebpToJpg(scratch.page);
        times.decode += CpuClock::now() - convertStart;
        thumbnail = ImageOperations::Thumbnail(jpeg, size, scratch.pixels, times);
    } else {
        thumbnail = ImageOperations::Thumbnail(scratch.page, size, scratch.pixels, times);
    }
    ThumbnailStageClock::Add(Stage::Decode, times.decode);
    ThumbnailStageClock::Add(Stage::Scale, times.scale);
    ThumbnailStageClock::Add(Stage::Encode, times.encode);
    return thumbnail;
}

// ---------------------------------------------------------------- grouped writes

struct ThumbnailWriter::Item
{
    QUuid bookId;
    QByteArray jpeg;
    ThumbnailSize size;
    std::function<bool()> stillWanted;
    Clock::time_point queued = Clock::now();

    bool done = false;
    bool written = false;
    std::exception_ptr error;
    std::coroutine_handle<> waiter;

    void Finish()
    {
        // done is set before the waiter is woken, and the waiter is cleared as it is taken, so a
        // handle is resumed once. Without a waiter yet, done alone lets Write go on. The image is
        // freed here because Write may hold the item a little longer.
        done = true;
        jpeg = QByteArray();
        if (auto h = std::exchange(waiter, {}))
            Framework::Utils::Detail::ResumeLater(h);
    }

    struct Awaiter
    {
        Item* item;
        // True when Drain finished the item before Write came to wait; suspending then would leave
        // the caller waiting forever.
        bool await_ready() const noexcept { return item->done; }
        void await_suspend(std::coroutine_handle<> h) noexcept { item->waiter = h; }
        void await_resume() const noexcept {}
    };
};

QCoro::Task<bool> ThumbnailWriter::Write(QUuid bookId, QByteArray jpeg, ThumbnailSize size,
                                         std::function<bool()> stillWanted)
{
    auto item = std::make_shared<Item>();
    item->bookId = bookId;
    item->jpeg = std::move(jpeg);
    item->size = size;
    item->stillWanted = std::move(stillWanted);
    // Queued before Drain starts, since Drain ends at once when it finds nothing pending.
    _pending.push_back(item);
    if (!_draining) {
        // Set before the call because the coroutine runs at once up to its first real wait and may
        // even finish there; setting it afterwards could leave it true with no Drain running, and
        // later thumbnails would never be written.
        _draining = true;
        ThreadHelper::FireAndForget(Drain(shared_from_this()), "thumbnail writes");
    }
    // The awaiter holds a plain pointer; the local shared_ptr keeps the item alive across the
    // wait.
    co_await Item::Awaiter{item.get()};
    if (item->error)
        std::rethrow_exception(item->error);
    co_return item->written;
}

namespace {

constexpr size_t FilesPerJob = 4;

struct FileToWrite
{
    QUuid bookId;
    QByteArray jpeg;
    Helpers::ImageHelper::ThumbnailSize size;
};

std::vector<std::exception_ptr> WriteFiles(const std::vector<FileToWrite>& files)
{
    const CpuClock::time_point start = CpuClock::now();
    // One slot per file in the same order, null for success. Catching inside the loop lets the
    // remaining files be written after one fails.
    std::vector<std::exception_ptr> errors(files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        try {
            Storage::LocalDataFolders::SaveBookThumbnail(files[i].bookId, files[i].jpeg, files[i].size);
        } catch (...) {
            errors[i] = std::current_exception();
        }
    }
    ThumbnailStageClock::Add(Stage::Write, CpuClock::now() - start);
    return errors;
}

} // namespace

QCoro::Task<void> ThumbnailWriter::Drain(std::shared_ptr<ThumbnailWriter> self)
{
    // Thumbnails queued while a group is being written are picked up by the next turn.
    while (!self->_pending.empty()) {
        std::vector<std::shared_ptr<Item>> group;
        try {
            auto lock = co_await Storage::StorageManager::TakeOwnership();
            // Taken only once the lock is held, so that everything queued during the wait for it
            // joins this group.
            group = std::exchange(self->_pending, {});
            const Clock::time_point start = Clock::now();
            std::vector<FileToWrite> files;
            std::vector<std::shared_ptr<Item>> writing;
            for (auto& item : group) {
                ThumbnailStageClock::Add(Stage::WriteWait, start - item->queued);
                // An empty stillWanted means the file is wanted. A refused item finishes with
                // written false and no error, so its caller gets false.
                if (item->stillWanted && !item->stillWanted()) {
                    item->Finish();
                    continue;
                }
                files.push_back({item->bookId, item->jpeg, item->size});
                writing.push_back(item);
            }
            // A few files per pool job, the jobs side by side: a file system busy with
            // others' writes makes each creation and rename wait, not work.
            std::vector<QCoro::Task<std::vector<std::exception_ptr>>> jobs;
            // Ten files, for example, become jobs of 4, 4 and 2.
            for (size_t from = 0; from < files.size(); from += FilesPerJob) {
                std::vector<FileToWrite> chunk(files.begin() + qsizetype(from),
                                               files.begin() + qsizetype(std::min(files.size(), from + FilesPerJob)));
                auto work = [chunk = std::move(chunk)] { return WriteFiles(chunk); };
                jobs.push_back(ThreadHelper::RunOnPool(std::move(work)));
            }
            // Jobs are awaited in the order they were made and each returns one entry per file, so
            // next runs in step with writing: with ten files, the second job's first result
            // belongs to writing[4].
            size_t next = 0;
            for (auto& job : jobs) {
                const std::vector<std::exception_ptr> errors = co_await std::move(job);
                for (const std::exception_ptr& error : errors) {
                    writing[next]->error = error;
                    writing[next]->written = !error;
                    ++next;
                }
            }
        } catch (...) {
            // The lock or the pool failed: every thumbnail of the group learns it.
            if (group.empty())
                group = std::exchange(self->_pending, {});
            for (auto& item : group)
                if (!item->done && !item->written)
                    item->error = std::current_exception();
        }
        // Runs after the try block, so the lock object is already gone when these callers are
        // woken.
        for (auto& item : group)
            if (!item->done)
                item->Finish();
    }
    // Nothing is awaited between the last look at the queue and this line, so no Write can add an
    // item that is left without a Drain.
    self->_draining = false;
}

} // namespace Quillbeck::Vellix::Model
