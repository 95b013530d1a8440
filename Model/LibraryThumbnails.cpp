#include "Model/Library.h"

#include "Framework/Utils/Exceptions.h"
#include "Framework/Utils/ThreadHelper.h"
#include "Model/Helpers/ImageHelper.h"
#include "Model/Storage/StorageManager.h"

#include "Model/Parsers/BookParserFactory.h"
#include "Model/ThumbnailPass.h"
#include "Model/ThumbnailStageClock.h"

#include <QFile>
#include <QThreadPool>
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcLibrary)

namespace Quillbeck::Vellix::Model {

using namespace Framework::Utils;
using Helpers::ImageHelper;
using Storage::StorageManager;
using Clock = std::chrono::steady_clock;
using CpuClock = Framework::Graphics::ImageCodec::ThreadCpuClock;
using Stage = ThumbnailStageClock::Stage;

// ---------------------------------------------------------------- one thumbnail

QCoro::Task<void> Library::GenerateAndSaveThumbnail(BookPtr book, ThumbnailSize size)
{
    if (!book)
        throw ArgumentNullException("book can't be null", "book");
    auto timed = ThreadHelper::TimeoutAfter(GenerateAndSaveThumbnailTask(book, size, true), ThumbnailTimeoutMs);
    co_await std::move(timed);
}

namespace {

// Where the book's content is read from: its own file or folder, or the copy on the device.
QCoro::Task<QString> ContentPath(BookPtr book)
{
    if (book->IsRemote || book->IsCopiedLocally) {
        if (book->IsRemote && !book->IsDownloaded && !book->IsCopiedLocally)
            throw InvalidOperationException("Can't access non-downloaded remote file");
        auto downloaded = StorageManager::GetDownloadedBook(book);
        co_return co_await std::move(downloaded);
    }
    // A copy: QCoro 0.8 moves from a non-const lvalue handed to co_return.
    co_return QString(book->FullPath);
}

QCoro::Task<QByteArray> ReadThumbnail(QUuid id, ImageHelper::ThumbnailSize size)
{
    auto open = StorageManager::GetBookThumbnail(id, size);
    std::unique_ptr<QFile> file = co_await std::move(open);
    auto work = [file = std::shared_ptr<QFile>(std::move(file))] { return file->readAll(); };
    auto read = ThreadHelper::RunOnPool(std::move(work));
    co_return co_await std::move(read);
}

// Starts a task whose pool work (decoding, scaling) goes to the low-priority pool: thumbnails
// are background work, and the window and the reader's pages come first.
template <typename Start>
auto StartInBackground(Start start)
{
    ThreadHelper::PoolScope background(ThreadHelper::LowPriorityPool());
    return start();
}

struct PoolThumbnail
{
    QByteArray jpeg;
    Clock::time_point finished;
};

// The whole road from the book to the JPEG in one pool job, on the pass's scratch memory:
// the page is read straight into its buffer and decoded into its pixels.
QCoro::Task<QByteArray> MakeOnPool(Parsers::IBookParser::ThumbnailReader read, QSize size,
                                   std::shared_ptr<ThumbnailScratch> scratch, CpuClock::time_point started)
{
    const Clock::time_point submitted = Clock::now();
    auto job = [read = std::move(read), size, scratch = std::move(scratch), submitted] {
        ThumbnailStageClock::Add(Stage::QueueWait, Clock::now() - submitted);
        ThumbnailScratch::Lease buffers(scratch);
        QByteArray jpeg = MakeThumbnailOnThisThread(read, size, *buffers);
        return PoolThumbnail{std::move(jpeg), Clock::now()};
    };
    auto run = StartInBackground([&] { return ThreadHelper::RunOnPool(std::move(job)); });
    ThumbnailStageClock::Add(Stage::Start, CpuClock::now() - started);
    PoolThumbnail made = co_await std::move(run);
    ThumbnailStageClock::Add(Stage::ResumeWait, Clock::now() - made.finished);
    co_return std::move(made.jpeg);
}

// The new thumbnail of that size (a page smaller than it is scaled up).
QCoro::Task<std::optional<QByteArray>> MakeThumbnail(BookPtr book, Parsers::IBookParser& parser,
                                                     ImageHelper::ThumbnailSize size,
                                                     std::shared_ptr<ThumbnailScratch> scratch)
{
    if (size == ImageHelper::ThumbnailSize::Wide) {
        if (!book->HasLargeThumbnail)
            throw InvalidOperationException("Large thumbnail necessary to generate wide thumbnail");
        auto readLarge = ReadThumbnail(book->Id, ImageHelper::ThumbnailSize::Large);
        QByteArray large = co_await std::move(readLarge);
        auto extract = StartInBackground([&] { return ImageHelper::ExtractWideTile(std::move(large)); });
        co_return co_await std::move(extract);
    }
    const CpuClock::time_point started = CpuClock::now();
    auto pathTask = ContentPath(book);
    const QString path = co_await std::move(pathTask);
    if (auto read = parser.BlockingThumbnailReader(path)) {
        auto onPool = MakeOnPool(std::move(read), ImageHelper::GetThumbnailDimensions(size),
                                 scratch ? std::move(scratch) : std::make_shared<ThumbnailScratch>(), started);
        co_return co_await std::move(onPool);
    }
    auto pageTask = StartInBackground([&] { return parser.GetThumbnail(path); });
    Parsers::PageInfoPtr page = co_await std::move(pageTask);
    QByteArray bytes = page ? page->Bytes() : QByteArray();
    if (page)
        page->Dispose();
    // Checked before any conversion: nothing to convert without an image.
    if (bytes.isEmpty())
        throw InvalidOperationException("Could not generate thumbnail.");
    auto convert = StartInBackground([&] { return ImageHelper::ConvertWebpToJpg(std::move(bytes)); });
    QByteArray jpeg = co_await std::move(convert);
    auto scale = StartInBackground([&] { return ImageHelper::GenerateThumbnail(std::move(jpeg), size); });
    co_return co_await std::move(scale);
}

} // namespace

QCoro::Task<void> Library::GenerateAndSaveThumbnailTask(BookPtr book, ThumbnailSize size, bool saveBook,
                                                        std::function<bool()> stillWanted,
                                                        std::shared_ptr<ThumbnailPass> pass)
{
    std::unique_ptr<Parsers::IBookParser> parser = Parsers::BookParserFactory::GetParser(*book);
    if (!parser)
        co_return;
    const bool has = size == ThumbnailSize::Wide    ? book->HasWideThumbnail
                     : size == ThumbnailSize::Large ? book->HasLargeThumbnail
                                                    : book->HasThumbnail;
    if (has) {
        parser->Dispose();
        co_return;
    }
    std::optional<QByteArray> thumbnail;
    bool saved = false;
    try {
        auto make = MakeThumbnail(book, *parser, size, pass ? pass->scratch : nullptr);
        thumbnail = co_await std::move(make);
        if (thumbnail && pass) {
            auto save = pass->writer->Write(book->Id, *thumbnail, size, stillWanted);
            saved = co_await std::move(save);
        } else if (thumbnail) {
            auto save = StorageManager::SaveBookThumbnail(book->Id, *thumbnail, size, stillWanted);
            saved = co_await std::move(save);
        }
    } catch (...) {
        parser->Dispose();
        throw;
    }
    parser->Dispose();
    if (!saved)
        co_return;
    if (size == ThumbnailSize::Small)
        book->HasThumbnail = true;
    else if (size == ThumbnailSize::Large)
        book->HasLargeThumbnail = true;
    else
        book->HasWideThumbnail = true;
    if (saveBook && (!stillWanted || stillWanted()))
        co_await book->Save();
}


// ---------------------------------------------------------------- single book and loop

int Library::ThumbnailsInFlight()
{
    return 2 * std::max(1, ThreadHelper::LowPriorityPool()->maxThreadCount()) + 2;
}

bool Library::IsInTree(const BookPtr& book) const
{
    if (!book || !Shelf)
        return false;
    return Shelf->GetFirstBookThatMatches([&](const Book& b) { return &b == book.get(); }) != nullptr;
}

std::function<bool()> Library::StillInTree(BookPtr book) const
{
    // The work of a timed-out book may end after this library is gone.
    std::weak_ptr<const bool> alive = _alive;
    return [this, alive, book = std::move(book)] { return alive.lock() && IsInTree(book); };
}

QCoro::Task<void> Library::GenerateThumbnail(BookPtr book)
{
    // Callers start this without waiting (a download's end, the reading page): the library
    // may be gone by the time the thumbnail is made.
    const std::weak_ptr<const bool> alive = _alive;
    try {
        if (!book)
            throw ArgumentNullException("book can't be null", "book");
        // A book removed while its thumbnail is made gets no file and no row back.
        auto make = ThreadHelper::TimeoutAfter(
            GenerateAndSaveThumbnailTask(book, ThumbnailSize::Small, true, StillInTree(book)), ThumbnailTimeoutMs);
        co_await std::move(make);
    } catch (const std::exception& e) {
        qCInfo(lcLibrary) << "No thumbnail for" << (book ? book->FullPath : QString()) << ":" << e.what();
        co_return;
    }
    if (alive.lock())
        ThumbnailGenerated.Raise(this, ThumbnailEventArgs(book));
}

void Library::StopThumbnailsGeneration()
{
    std::lock_guard guard(_lockThumbnails);
    ++_stopThumbnails;
}

bool Library::StopRequestedSince(uint64_t stopsAtCall) const
{
    std::lock_guard guard(_lockThumbnails);
    return _stopThumbnails != stopsAtCall;
}

QCoro::Task<void> Library::GenerateThumbnails(ShelfPtr shelf)
{
    uint64_t stopsAtCall = 0;
    {
        std::lock_guard guard(_lockThumbnails);
        if (_dontGenerateThumbnails)
            co_return;
        stopsAtCall = _stopThumbnails;
    }
    if (!Shelf || !shelf)
        co_return;
    // Behind a running operation or loop; a stop asked for meanwhile ends this loop at once.
    auto loopLock = co_await _thumbnailLoopLock.LockAsync();
    BeginGenerateThumbnails.Raise(this);
    std::exception_ptr failure;
    try {
        auto loop = GenerateThumbnailsLoop(shelf, stopsAtCall);
        co_await std::move(loop);
    } catch (...) {
        failure = std::current_exception();
    }
    {
        std::lock_guard guard(_lockThumbnails);
        _isGeneratingThumbnails = false;
    }
    EndGenerateThumbnails.Raise(this);
    if (failure)
        std::rethrow_exception(failure);
}

// Whether the attempt ended without failure; a failure is counted on the book.
QCoro::Task<bool> Library::ThumbnailOfLoopBook(BookPtr book, std::vector<BookPtr>& toSave,
                                               std::shared_ptr<ThumbnailPass> pass)
{
    bool failed = false;
    try {
        auto make = ThreadHelper::TimeoutAfter(
            GenerateAndSaveThumbnailTask(book, ThumbnailSize::Small, false, StillInTree(book), std::move(pass)),
            ThumbnailTimeoutMs);
        co_await std::move(make);
    } catch (const std::exception& e) {
        qCInfo(lcLibrary) << "Thumbnail of" << book->FullPath << "failed:" << e.what();
        failed = true;
    }
    if (!failed) {
        const CpuClock::time_point start = CpuClock::now();
        if (book->HasThumbnail)
            toSave.push_back(book);
        ThumbnailGenerated.Raise(this, ThumbnailEventArgs(book));
        ThumbnailStageClock::Add(Stage::Complete, CpuClock::now() - start);
        ThumbnailStageClock::CountBook();
        co_return true;
    }
    ++book->FailedThumbnailCount;
    if (IsInTree(book))
        co_await book->Save();
    co_return false;
}

namespace {

struct LoopState
{
    std::vector<BookPtr> work;
    size_t next = 0;
    bool stopped = false;
    // Books whose new thumbnail flag is not stored yet.
    std::vector<BookPtr> toSave;
    std::function<bool(const BookPtr&)> inTree;
    Clock::time_point lastSave = Clock::now();
};

// Only books still in the library get their rows written. With `atLeast` above 1, only
// once the interval since the last transaction has passed.
QCoro::Task<void> SaveBatch(std::shared_ptr<LoopState> state, size_t atLeast)
{
    if (state->toSave.empty() || state->toSave.size() < atLeast)
        co_return;
    if (atLeast > 1 && Clock::now() - state->lastSave < std::chrono::milliseconds(Library::ThumbnailSaveIntervalMs))
        co_return;
    state->lastSave = Clock::now();
    std::vector<BookPtr> batch;
    for (auto& book : std::exchange(state->toSave, {}))
        if (state->inTree(book))
            batch.push_back(std::move(book));
    if (batch.empty())
        co_return;
    const Clock::time_point start = Clock::now();
    auto save = StorageManager::SaveBooks(std::move(batch));
    co_await std::move(save);
    ThumbnailStageClock::Add(Stage::Rows, Clock::now() - start);
}

} // namespace

QCoro::Task<void> Library::GenerateThumbnailsLoop(ShelfPtr shelf, uint64_t stopsAtCall)
{
    auto state = std::make_shared<LoopState>();
    for (const auto& book : shelf->Books)
        if (book && !book->HasThumbnail && book->FailedThumbnailCount < MaxFailedThumbnailCount
            && (!book->IsRemote || book->IsDownloaded))
            state->work.push_back(book);
    for (const auto& child : shelf->Shelves)
        if (child)
            if (auto book = child->GetBackgroundBook(true, Shelf))
                // Not again at every visit once the library gave up on it.
                if (!book->HasThumbnail && book->FailedThumbnailCount < MaxFailedThumbnailCount)
                    state->work.push_back(book);
    {
        std::lock_guard guard(_lockThumbnails);
        _isGeneratingThumbnails = true;
    }
    state->inTree = [this](const BookPtr& book) { return IsInTree(book); };
    auto pass = std::make_shared<ThumbnailPass>();
    // A few books at a time: each one's reading, decoding and saving overlap the others'.
    auto worker = [](Library* self, std::shared_ptr<LoopState> s, uint64_t stops,
                     std::shared_ptr<ThumbnailPass> shared) -> QCoro::Task<void> {
        while (!s->stopped && s->next < s->work.size()) {
            if (self->StopRequestedSince(stops)) {
                s->stopped = true;
                break;
            }
            BookPtr book = s->work[s->next++];
            if (book->HasThumbnail || !self->IsInTree(book))
                continue;
            try {
                auto one = self->ThumbnailOfLoopBook(book, s->toSave, shared);
                co_await std::move(one);
                auto save = SaveBatch(s, ThumbnailSaveBatch);
                co_await std::move(save);
            } catch (...) {
                s->stopped = true;
                throw;
            }
        }
    };
    std::vector<QCoro::Task<void>> workers;
    const size_t count = std::min<size_t>(static_cast<size_t>(ThumbnailsInFlight()),
                                          std::max<size_t>(1, state->work.size()));
    for (size_t i = 0; i < count; ++i)
        workers.push_back(worker(this, state, stopsAtCall, pass));
    std::exception_ptr failure;
    for (auto& task : workers) {
        try {
            co_await std::move(task);
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    // Also after a stop or a failure: what was made is stored.
    try {
        auto save = SaveBatch(state, 1);
        co_await std::move(save);
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace Quillbeck::Vellix::Model
