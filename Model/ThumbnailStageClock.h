#pragma once
#include <QtGlobal>

#include <array>
#include <atomic>
#include <chrono>

namespace Quillbeck::Vellix::Model {

// Where the thumbnail loop's books spend their time, summed over every book since the last
// Reset: the work of each stage as the CPU time of the thread that does it (a pool thread,
// or the main thread for the start and the completion), and the waits between them as
// wall time. Always on: a few clock reads per book.
class ThumbnailStageClock
{
public:
    enum class Stage {
        Start,      // main thread: parser, content path, the job handed to the pool
        QueueWait,  // the job waits for a pool thread
        Read,       // the first page read from the book into the pass's buffer
        Decode,     // reduced-scale decode into the pass's pixel memory
        Scale,      // the rest of the way to the thumbnail's size
        Encode,     // JPEG encoding
        ResumeWait, // the finished job waits for the main thread
        WriteWait,  // the thumbnail waits for its group's write (storage lock, earlier group)
        Write,      // the files of the groups written, under the storage lock
        Complete,   // main thread: flag and event of each book after its write
        Rows,       // wall time of the transactions that store the books' flags (storage lock held)
        Count
    };
    static constexpr int StageCount = int(Stage::Count);
    static const char* Name(Stage stage);

    static void Add(Stage stage, std::chrono::nanoseconds time)
    {
        _totals[size_t(stage)].fetch_add(time.count(), std::memory_order_relaxed);
    }
    // One more book through the whole road.
    static void CountBook() { _books.fetch_add(1, std::memory_order_relaxed); }

    struct Totals
    {
        std::array<double, StageCount> milliseconds{};
        qint64 books = 0;
    };
    static Totals Read();
    static void Reset();

private:
    static inline std::array<std::atomic<qint64>, StageCount> _totals{};
    static inline std::atomic<qint64> _books{0};
};

} // namespace Quillbeck::Vellix::Model
