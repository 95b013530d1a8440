/*
 * Keeps at most one scroll offset per shelf in a static list, which lasts until the process ends.
 * Memorizing removes the shelf's earlier entry before appending, so the lookup can stop at the
 * first match.
 */
#include "Common/ScrollMemorizer.h"

namespace Quillbeck::Vellix::App::Common {

QList<ScrollOffset>& ScrollMemorizer::Offsets()
{
    static QList<ScrollOffset> offsets;
    return offsets;
}

void ScrollMemorizer::MemorizeScrollOffset(const ScrollOffset& offset)
{
    ClearScrollOffset(offset);
    Offsets().append(offset);
}

void ScrollMemorizer::ClearScrollOffset(const ScrollOffset& offset)
{
    // Only the shelf id is compared; the position in the argument does not matter.
    Offsets().removeIf([&](const ScrollOffset& entry) { return entry.ShelfId == offset.ShelfId; });
}

std::optional<ScrollOffset> ScrollMemorizer::GetScrollOffset(const QUuid& shelfId)
{
    for (const auto& entry : Offsets())
        if (entry.ShelfId == shelfId)
            return entry;
    return std::nullopt;
}

void ScrollMemorizer::Clear()
{
    Offsets().clear();
}

} // namespace Quillbeck::Vellix::App::Common
