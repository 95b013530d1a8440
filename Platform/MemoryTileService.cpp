/*
 * Answers tile requests from maps in memory, checking the id first as the interface demands and
 * finishing without suspending.
 */
#include "Platform/MemoryTileService.h"

#include "Framework/Utils/Exceptions.h"

namespace Quillbeck::Vellix::Platform {

QCoro::Task<bool> MemoryTileService::RequestCreate(SecondaryTile tile, QRectF placement)
{
    CheckTileId(tile.TileId);
    // Noted before the switches are looked at, so failed and declined requests are recorded too.
    Placements << placement;
    if (FailRequests)
        throw Framework::Utils::IOException("The tile could not be pinned");
    if (DeclinePins)
        co_return false;
    Tiles.insert(tile.TileId, tile);
    co_return true;
}

QCoro::Task<bool> MemoryTileService::RequestDelete(QString tileId, QRectF placement)
{
    CheckTileId(tileId);
    Placements << placement;
    if (FailRequests)
        throw Framework::Utils::IOException("The tile could not be removed");
    if (DeclinePins || !Tiles.contains(tileId))
        co_return false;
    Tiles.remove(tileId);
    // The notifications go with the tile, but its QueueEnabled entry stays.
    Content.remove(tileId);
    co_return true;
}

QCoro::Task<void> MemoryTileService::Clear(QString tileId)
{
    CheckTileId(tileId);
    Content.remove(tileId);
    co_return;
}

QCoro::Task<void> MemoryTileService::Update(QString tileId, QString xml)
{
    CheckTileId(tileId);
    // Creates the entry on first use; no pinned tile is required.
    QStringList& queue = Content[tileId];
    if (!QueueEnabled.value(tileId, false))
        queue.clear();
    queue << xml;
    // With five queued, a sixth pushes out the oldest.
    while (queue.size() > MaxQueueLength)
        queue.removeFirst();
    co_return;
}

} // namespace Quillbeck::Vellix::Platform
