#pragma once
#include "Platform/ITileService.h"

#include <QHash>

namespace Quillbeck::Vellix::Platform {

// Tiles on a Linux desktop. A secondary tile is a launcher "vellix-<tile id>.desktop" in the
// user's applications folder ($XDG_DATA_HOME/applications): its Exec starts this executable
// with the tile's arguments, its Icon is the tile's logo; the tile exists while the file
// does, and unpinning removes it. The notifications a tile shows are kept as XML files in
// "tiles/<tile id>/" of the local data folder, for a desktop shell or widget to show.
class DesktopTileService final : public ITileService
{
public:
    static inline const QString LauncherPrefix = QStringLiteral("vellix-");
    static inline const QString TileIdKey = QStringLiteral("X-Vellix-TileId");
    static inline const QString ArgumentsKey = QStringLiteral("X-Vellix-Arguments");

    // Empty folders and program take the user's applications folder, the local data folder's
    // "tiles" and the running executable.
    explicit DesktopTileService(QString applicationsFolder = {}, QString contentFolder = {}, QString program = {});

    bool SecondaryTileExists(const QString& tileId) const override;
    QList<SecondaryTile> FindAllSecondaryTiles() const override;
    QCoro::Task<bool> RequestCreate(SecondaryTile tile, QRectF placement) override;
    QCoro::Task<bool> RequestDelete(QString tileId, QRectF placement) override;

    QCoro::Task<void> Clear(QString tileId) override;
    void EnableNotificationQueue(const QString& tileId, bool enable) override;
    QCoro::Task<void> Update(QString tileId, QString xml) override;
    QStringList Notifications(const QString& tileId) const override;
    bool IsLiveTileEnabled() const override { return true; }

    // $XDG_DATA_HOME/applications, by default ~/.local/share/applications.
    static QString UserApplicationsFolder();
    QString LauncherPath(const QString& tileId) const;
    QString ContentFolder(const QString& tileId) const;
    // The launcher's text for the tile started by `program`, its icon at `iconPath`.
    static QString LauncherText(const SecondaryTile& tile, const QString& program, const QString& iconPath);

private:
    QString _applicationsFolder;
    QString _contentFolder;
    QString _program;
    QHash<QString, bool> _queueEnabled;
};

} // namespace Quillbeck::Vellix::Platform
