#pragma once
#include <atomic>
#include <memory>
#include <optional>

namespace Quillbeck::Vellix::Model::Parsers {

// One page wanted from a parser: its 0-based index and an optional target size. Only the
// PDF parser renders at the target; the other parsers return the stored image.
//
// Copies of a request share one cancellation flag: the caller keeps a copy, hands another
// to GetPage and may Cancel() it from the main thread at any time (see IBookParser).
class PageRequest
{
public:
    PageRequest(int index = 0, std::optional<int> targetWidth = std::nullopt,
                std::optional<int> targetHeight = std::nullopt)
        : Index(index), TargetWidth(targetWidth), TargetHeight(targetHeight)
    {
    }

    int Index = 0;
    // Absent: no constraint on that side.
    std::optional<int> TargetWidth;
    std::optional<int> TargetHeight;

    void Cancel() const { _cancelled->store(true, std::memory_order_relaxed); }
    bool IsCancelled() const { return _cancelled->load(std::memory_order_relaxed); }
    // For pool work that wants to stop early; stays valid after the request is gone.
    std::shared_ptr<const std::atomic_bool> CancellationFlag() const { return _cancelled; }

private:
    std::shared_ptr<std::atomic_bool> _cancelled = std::make_shared<std::atomic_bool>(false);
};

} // namespace Quillbeck::Vellix::Model::Parsers
