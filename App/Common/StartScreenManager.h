#pragma once
#include "Model/Book.h"
#include "Model/Helpers/ImageHelper.h"
#include "Model/Shelf.h"
#include "Platform/ITileService.h"

#include <QColor>
#include <QDomDocument>
#include <QRectF>
#include <QString>
#include <QUuid>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Quillbeck::Vellix::App::Common {

// The application's tile and the tiles pinned for books and shelves. A book tile is
// "tile-<book id>" and starts the application with "book-<book id>"; a shelf tile is
// "tile-<shelf id>" with "shelf-<shelf id>". Tile content is the tile XML of the package's
// templates (Assets/Tiles) or of TileTemplates, every value set as text, never as markup.
// Called on the main thread; the tile operations fail with the failure of their template,
// thumbnail or platform call (the Try... forms catch it for commands).
class StartScreenManager
{
public:
    using ThumbnailSize = Model::Helpers::ImageHelper::ThumbnailSize;
    using ThumbnailGenerator = std::function<QCoro::Task<void>(Model::BookPtr, ThumbnailSize)>;

    static inline const QString TilePrefix = QStringLiteral("tile-");
    static inline const QString AppId = QStringLiteral("App");
    // Where the package's files are: "ms-appx:///" addresses resolve under it.
    static inline const QString PackageFolder = QStringLiteral(":/qt/qml/Vellix/");
    static inline const QString LogoName = QStringLiteral("Square150x150Logo");

    // The accent colour of the red tiles.
    static QColor VellixColor();

    // The platform's tiles (by default launchers on the desktop); tests set a double. A
    // null service goes back to the default.
    static Platform::ITileService& TileService();
    static void SetTileService(std::shared_ptr<Platform::ITileService> service);
    // What makes a missing thumbnail (by default the library's generator).
    static void SetThumbnailGenerator(ThumbnailGenerator generator);

    static Platform::TileUpdater GetTileUpdater();
    static bool IsLiveTileEnabled();
    // "ms-appx:///Assets/Manifest/<img>.png".
    static QString GetImagePath(const QString& img);
    // The file (or resource) a package address names: ":/..." for "ms-appx:///...", the
    // local path for "file:"; the text itself otherwise.
    static QString ResolveAddress(const QString& address);

    static QString GetBookTileId(const Model::Book& book);
    static QString GetShelfTileId(const Model::Shelf& shelf);
    static bool IsBookPinned(const Model::Book& book);
    static bool IsShelfPinned(const Model::Shelf& shelf);
    // The id a tile names: its id without every "tile-", when that is a GUID; null otherwise.
    static QUuid GetIdFromTileId(const QString& tileId);
    // The library's book of that tile; nothing for a shelf tile or an id that is no GUID.
    static Model::BookPtr GetBookFromSecondaryTile(const QString& tileId);

    static QCoro::Task<QDomDocument> CreateTileNotifForBook(Model::BookPtr book);
    // Without a thumbnail book the tile shows the application's logo.
    static QCoro::Task<QDomDocument> CreateTileNotifForShelf(Model::ShelfPtr shelf, Model::BookPtr thumbnailBook);

    // The application tile without books, and the book tiles' content sent again. Never fails.
    static QCoro::Task<void> ClearAppTile();
    // The application tile with the first three of the books being read.
    static QCoro::Task<void> UpdateAppTile(std::vector<Model::BookPtr> books);
    // The application tile for the book being read.
    static QCoro::Task<void> UpdateAppTile(Model::BookPtr book);
    // Application tile updates under way, whoever started them; the quit awaits their end.
    static int PendingTileUpdates();
    static QCoro::Task<void> WaitForTileUpdates();

    // Pins the item's tile, or unpins it when it is pinned; true when the request went
    // through. `placement` is the button the command came from (window coordinates).
    static QCoro::Task<bool> PinOrUnpinBook(Model::BookPtr book, QRectF placement = {});
    static QCoro::Task<bool> PinOrUnpinShelf(Model::ShelfPtr shelf, QRectF placement = {});
    // The same for a command: a failure is logged and shown in the generic error dialog,
    // and gives nothing.
    static QCoro::Task<std::optional<bool>> TryPinOrUnpinBook(Model::BookPtr book, QRectF placement = {});
    static QCoro::Task<std::optional<bool>> TryPinOrUnpinShelf(Model::ShelfPtr shelf, QRectF placement = {});

    // The package template "Assets/Tiles/<name>" as text.
    static QCoro::Task<QString> ReadTemplate(QString name);
    // The reading template with its placeholders replaced by the values, each escaped.
    static QDomDocument FillReadingTemplate(const QString& templateText, const QString& medium, const QString& wide,
                                            const QString& large, const QString& progress, const QString& title);

    // The text without the characters XML 1.0 cannot hold (controls, non-characters, lone
    // surrogates).
    static QString WithoutControlCharacters(const QString& text);

private:
    static QString Variant();
    static QCoro::Task<void> PushPinnedContent(QString tileId, QCoro::Task<QDomDocument> content);
    static QString ThumbnailUrl(const Model::Book& book, ThumbnailSize size);
    static QCoro::Task<void> EnsureThumbnails(Model::BookPtr book);
    static QCoro::Task<QDomDocument> LoadDocument(QString name);
    static QCoro::Task<void> QueueRedBook(Platform::TileUpdater& updater, Model::BookPtr book);
    static QCoro::Task<void> QueueTransparentBook(Platform::TileUpdater& updater, Model::BookPtr book);
    static QDomDocument TransparentReadingList(const std::vector<Model::BookPtr>& books);
    static QString LauncherLogo(const Model::BookPtr& book);
};

} // namespace Quillbeck::Vellix::App::Common
