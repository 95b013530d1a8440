/*
 * Reads, clears and names the stage totals that the thumbnail code adds up from several threads.
 */
#include "Model/ThumbnailStageClock.h"

namespace Quillbeck::Vellix::Model {

const char* ThumbnailStageClock::Name(Stage stage)
{
    switch (stage) {
    case Stage::Start: return "start";
    case Stage::QueueWait: return "queue_wait";
    case Stage::Read: return "read";
    case Stage::Decode: return "decode";
    case Stage::Scale: return "scale";
    case Stage::Encode: return "encode";
    case Stage::ResumeWait: return "resume_wait";
    case Stage::WriteWait: return "write_wait";
    case Stage::Write: return "write";
    case Stage::Complete: return "complete";
    case Stage::Rows: return "rows";
    case Stage::Count: break;
    }
    // Reached for Count and for values outside the enumeration.
    return "?";
}

ThumbnailStageClock::Totals ThumbnailStageClock::Read()
{
    Totals totals;
    // Totals are kept in nanoseconds: 2500000 becomes 2.5 ms. Each is loaded separately, so a
    // reading taken while books are in work is not one consistent moment.
    for (int i = 0; i < StageCount; ++i)
        totals.milliseconds[size_t(i)] = double(_totals[size_t(i)].load(std::memory_order_relaxed)) / 1e6;
    totals.books = _books.load(std::memory_order_relaxed);
    return totals;
}

void ThumbnailStageClock::Reset()
{
    for (auto& total : _totals)
        total.store(0, std::memory_order_relaxed);
    _books.store(0, std::memory_order_relaxed);
}

} // namespace Quillbeck::Vellix::Model
