#pragma once
#include <QList>
#include <QUuid>

#include <optional>

namespace Quillbeck::Vellix::App::Common {

struct ScrollOffset
{
    ScrollOffset() = default;
    ScrollOffset(const QUuid& shelfId, double offset) : ShelfId(shelfId), Offset(offset) {}
    QUuid ShelfId;
    double Offset = 0;
};

// The vertical scroll position of each shelf shown during this process (not saved).
// UI thread only.
class ScrollMemorizer
{
public:
    static void MemorizeScrollOffset(const ScrollOffset& offset);
    static void ClearScrollOffset(const ScrollOffset& offset);
    static std::optional<ScrollOffset> GetScrollOffset(const QUuid& shelfId);
    static void Clear();

private:
    static QList<ScrollOffset>& Offsets();
};

} // namespace Quillbeck::Vellix::App::Common
