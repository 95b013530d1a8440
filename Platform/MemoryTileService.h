/*
 * Holds the state of a tile service in public members that a test can fill beforehand and inspect
 * afterwards. Pinning and removing work on Tiles, while notifications live apart in Content under
 * the same ids.
 */
#pragma once
#include "Platform/ITileService.h"

#include <QHash>
#include <QMap>

namespace Quillbeck::Vellix::Platform {

// The tile double of the tests. `DeclinePins` answers every request with false;
// `FailRequests` makes them fail like a platform error.
class MemoryTileService final : public ITileService
{
public:
    bool SecondaryTileExists(const QString& tileId) const override { return Tiles.contains(tileId); }
    // QMap iterates by key, which gives the stable order by tile id.
    QList<SecondaryTile> FindAllSecondaryTiles() const override { return Tiles.values(); }
    QCoro::Task<bool> RequestCreate(SecondaryTile tile, QRectF placement) override;
    QCoro::Task<bool> RequestDelete(QString tileId, QRectF placement) override;

    QCoro::Task<void> Clear(QString tileId) override;
    void EnableNotificationQueue(const QString& tileId, bool enable) override { QueueEnabled[tileId] = enable; }
    QCoro::Task<void> Update(QString tileId, QString xml) override;
    // An id without content gives an empty list and adds no entry.
    QStringList Notifications(const QString& tileId) const override { return Content.value(tileId); }
    bool IsLiveTileEnabled() const override { return LiveTileEnabled; }

    QMap<QString, SecondaryTile> Tiles;
    QHash<QString, QStringList> Content;
    // An id that is absent counts as off, so updates replace each other.
    QHash<QString, bool> QueueEnabled;
    QList<QRectF> Placements;
    bool DeclinePins = false;
    bool FailRequests = false;
    bool LiveTileEnabled = true;
};

} // namespace Quillbeck::Vellix::Platform
