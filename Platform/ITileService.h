#pragma once
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

namespace Quillbeck::Vellix::Platform {

// A tile pinned for one book or shelf: it starts the application with `Arguments`.
struct SecondaryTile
{
    QString TileId;
    QString DisplayName;
    QString Arguments;
    // The picture of the launcher: a local file, or a ":/" resource of the application.
    QString Logo;
};

// The start-screen tiles: the application's own tile (id "App") and the secondary tiles,
// each with its queue of notifications (tile XML documents). Tile ids name files, so only
// letters, digits, '-', '_' and '.' are accepted; anything else fails with ArgumentException.
// Main-thread object; the file work of the tasks runs on the pool.
class ITileService
{
public:
    static inline const QString ApplicationTileId = QStringLiteral("App");

    virtual ~ITileService() = default;

    virtual bool SecondaryTileExists(const QString& tileId) const = 0;
    // Every secondary tile of the application, in a stable order.
    virtual QList<SecondaryTile> FindAllSecondaryTiles() const = 0;
    // True when the tile was pinned (or removed). `placement` is where the request was made.
    virtual QCoro::Task<bool> RequestCreate(SecondaryTile tile, QRectF placement) = 0;
    virtual QCoro::Task<bool> RequestDelete(QString tileId, QRectF placement) = 0;

    // The tile updater of a tile.
    virtual QCoro::Task<void> Clear(QString tileId) = 0;
    virtual void EnableNotificationQueue(const QString& tileId, bool enable) = 0;
    // With the queue on, the notification joins the last ones (at most MaxQueueLength);
    // otherwise it replaces what the tile showed.
    virtual QCoro::Task<void> Update(QString tileId, QString xml) = 0;
    // What the tile shows now, oldest first.
    virtual QStringList Notifications(const QString& tileId) const = 0;
    // Whether the user lets the application's tile show live content.
    virtual bool IsLiveTileEnabled() const = 0;

    static constexpr int MaxQueueLength = 5;
    // Whether `tileId` may name a tile.
    static bool IsValidTileId(const QString& tileId);
    // Throws ArgumentException when it may not.
    static void CheckTileId(const QString& tileId);
};

// The updater of one tile, as the platform hands it out.
class TileUpdater
{
public:
    TileUpdater(ITileService& service, QString tileId) : _service(&service), _tileId(std::move(tileId)) {}
    QCoro::Task<void> Clear() { return _service->Clear(_tileId); }
    void EnableNotificationQueue(bool enable) { _service->EnableNotificationQueue(_tileId, enable); }
    QCoro::Task<void> Update(QString xml) { return _service->Update(_tileId, std::move(xml)); }
    const QString& TileId() const { return _tileId; }

private:
    ITileService* _service;
    QString _tileId;
};

} // namespace Quillbeck::Vellix::Platform
