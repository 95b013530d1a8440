/*
 * Builds the XML content of the application tile and of pinned book and shelf tiles, and sends it
 * through a replaceable tile service. Content comes from template files with placeholders or from
 * built-in templates filled slot by slot. Pictures are chosen by ThumbnailUrl from the flags of
 * the book, so pinning and showing a book on the application tile first let EnsureThumbnails try
 * to make the missing sizes. Resetting the application tile also refreshes the pinned books. The
 * service, the thumbnail generator and the count of running updates are shared statics without a
 * lock.
 */
#include "Common/StartScreenManager.h"

#include "Common/DialogService.h"
#include "Common/Strings.h"
#include "Common/TileTemplates.h"
#include "Framework/Utils/Exceptions.h"
#include "Framework/Utils/ThreadHelper.h"
#include "Model/Library.h"
#include "Model/Settings.h"
#include "Model/Storage/StorageManager.h"
#include "Platform/DesktopTileService.h"

#include <QFile>
#include <QLoggingCategory>
#include <QUrl>

namespace Quillbeck::Vellix::App::Common {

using namespace Framework::Utils;
using Model::BookPtr;
using Model::ShelfPtr;
using Platform::TileUpdater;

namespace {

Q_LOGGING_CATEGORY(lcStartScreen, "vellix.app.tiles")

std::shared_ptr<Platform::ITileService>& ServiceSlot()
{
    static std::shared_ptr<Platform::ITileService> service;
    return service;
}

// Empty until a generator is set; EnsureThumbnails then falls back to the library's own function.
StartScreenManager::ThumbnailGenerator& GeneratorSlot()
{
    static StartScreenManager::ThumbnailGenerator generator;
    return generator;
}

int& Pending()
{
    static int pending = 0;
    return pending;
}

// Counts an update for as long as its coroutine runs.
struct PendingUpdate
{
    // The destructor runs when the coroutine ends, so an update that returns early or throws is
    // counted down as well. Copying is disabled because a copy would count down without having
    // counted up.
    PendingUpdate() { ++Pending(); }
    ~PendingUpdate() { --Pending(); }
    PendingUpdate(const PendingUpdate&) = delete;
    PendingUpdate& operator=(const PendingUpdate&) = delete;
};

QString ProgressText(const Model::Book& book)
{
    // CurrentPage counts from zero, so page 0 of 24 reads "1/24". The widening comes before the
    // addition, which keeps the sum from overflowing a narrower page type.
    return Strings::Format(QStringLiteral("{0}/{1}"),
                           {QString::number(qint64(book.CurrentPage) + 1), QString::number(book.PageCount)});
}

QString ReadWhole(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileNotFoundException("No tile template " + path.toStdString());
    return QString::fromUtf8(file.readAll());
}

QDomDocument Parse(const QString& text, const QString& what)
{
    QDomDocument document;
    QString error;
    int line = 0;
    if (!document.setContent(text, &error, &line))
        throw InvalidOperationException("The tile " + what.toStdString() + " is not XML (line " + std::to_string(line)
                                        + "): " + error.toStdString());
    return document;
}

} // namespace

QColor StartScreenManager::VellixColor()
{
    static const QColor accent(QStringLiteral("#e3242b"));
    return accent;
}

Platform::ITileService& StartScreenManager::TileService()
{
    auto& service = ServiceSlot();
    // Created on first use, so a service set beforehand is used without the desktop one ever being
    // made.
    if (!service)
        service = std::make_shared<Platform::DesktopTileService>();
    return *service;
}

void StartScreenManager::SetTileService(std::shared_ptr<Platform::ITileService> service)
{
    // The slot gives up its share of the old service here, so references obtained from TileService
    // must no longer be in use. An empty pointer makes the next TileService call create the
    // desktop service again.
    ServiceSlot() = std::move(service);
}

void StartScreenManager::SetThumbnailGenerator(ThumbnailGenerator generator)
{
    GeneratorSlot() = std::move(generator);
}

TileUpdater StartScreenManager::GetTileUpdater()
{
    return TileUpdater(TileService(), AppId);
}

bool StartScreenManager::IsLiveTileEnabled()
{
    return TileService().IsLiveTileEnabled();
}

QString StartScreenManager::GetImagePath(const QString& img)
{
    return Strings::Format(QStringLiteral("ms-appx:///Assets/Manifest/{0}.png"), {img});
}

QString StartScreenManager::ResolveAddress(const QString& address)
{
    static const QString package = QStringLiteral("ms-appx:///");
    if (address.startsWith(package))
        return PackageFolder + address.mid(package.size());
    if (address.startsWith(QStringLiteral("file:")))
        return QUrl(address).toLocalFile();
    return address;
}

// Books and shelves share the prefix and the format, so a tile id alone does not tell which of the
// two it belongs to.
QString StartScreenManager::GetBookTileId(const Model::Book& book)
{
    return TilePrefix + book.Id.toString(QUuid::WithoutBraces);
}

QString StartScreenManager::GetShelfTileId(const Model::Shelf& shelf)
{
    return TilePrefix + shelf.Id.toString(QUuid::WithoutBraces);
}

bool StartScreenManager::IsBookPinned(const Model::Book& book)
{
    return TileService().SecondaryTileExists(GetBookTileId(book));
}

bool StartScreenManager::IsShelfPinned(const Model::Shelf& shelf)
{
    return TileService().SecondaryTileExists(GetShelfTileId(shelf));
}

QUuid StartScreenManager::GetIdFromTileId(const QString& tileId)
{
    QString rest = tileId;
    // An id without the prefix is accepted too. What remains must have 36 characters (32 digits
    // and four hyphens), or 38 with braces; other text of such a length still ends as a null id,
    // because fromString does not throw.
    rest.remove(TilePrefix);
    // QUuid would also read a GUID at the start of a longer text; only the whole one counts.
    if (rest.size() != 36 && rest.size() != 38)
        return {};
    return QUuid::fromString(rest);
}

BookPtr StartScreenManager::GetBookFromSecondaryTile(const QString& tileId)
{
    const QUuid id = GetIdFromTileId(tileId);
    if (id.isNull())
        return nullptr;
    return Model::Library::Instance().FindBook(id);
}

QString StartScreenManager::Variant()
{
    // The word becomes part of a file name, as in "Reading-Red-Tile.xml" or
    // "Library-Transparent-Tile.xml", so each kind of template needs a file for both variants.
    return Model::Settings::Instance().RedTileBackground() ? QStringLiteral("Red") : QStringLiteral("Transparent");
}

QString StartScreenManager::ThumbnailUrl(const Model::Book& book, ThumbnailSize size)
{
    // Thumbnails are best effort: a size that was not made gives the small one, and a book
    // without any (not on the device, an unreadable first page) the logo.
    const bool has = size == ThumbnailSize::Large  ? book.HasLargeThumbnail
                     : size == ThumbnailSize::Wide ? book.HasWideThumbnail
                                                   : book.HasThumbnail;
    if (has)
        return Model::Storage::StorageManager::GetBookThumbnailUrl(book.Id, size);
    if (book.HasThumbnail)
        return Model::Storage::StorageManager::GetBookThumbnailUrl(book.Id, ThumbnailSize::Small);
    return GetImagePath(LogoName);
}

QString StartScreenManager::WithoutControlCharacters(const QString& text)
{
    // XML 1.0 has no place for them, escaped or not: one in a title would make the tile
    // unreadable.
    QString clean;
    clean.reserve(text.size());
    // Works on UTF-16 units. A valid surrogate pair is copied whole and its second half skipped by
    // the extra increment, so the later surrogate test meets only unpaired halves and drops them.
    // For example "A", U+0001, a pair, a lone half and "B" come out as "A", the pair and "B". Tab,
    // line feed and carriage return stay, since XML allows them.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') || u == 0xFFFE || u == 0xFFFF)
            continue;
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            clean.append(c);
            clean.append(text[++i]);
            continue;
        }
        if (c.isSurrogate())
            continue;
        clean.append(c);
    }
    return clean;
}

QCoro::Task<QString> StartScreenManager::ReadTemplate(QString name)
{
    const QString path = PackageFolder + QStringLiteral("Assets/Tiles/") + name;
    // The file is read on a pool thread, so the caller's thread is not held up by the disk.
    co_return co_await ThreadHelper::RunOnPool(&ReadWhole, path);
}

// The name is taken by value because it is needed again after the wait, for the error message of
// Parse.
QCoro::Task<QDomDocument> StartScreenManager::LoadDocument(QString name)
{
    auto read = ReadTemplate(name);
    const QString text = co_await std::move(read);
    co_return Parse(text, name);
}

QDomDocument StartScreenManager::FillReadingTemplate(const QString& templateText, const QString& medium,
                                                     const QString& wide, const QString& large,
                                                     const QString& progress, const QString& title)
{
    // The placeholders stand in text and in attribute values: each value is escaped for both.
    auto escaped = [](const QString& value) {
        QString text = WithoutControlCharacters(value).toHtmlEscaped();
        // toHtmlEscaped leaves the apostrophe alone, which would end an attribute value quoted
        // with apostrophes. This has to follow the general escaping, which would otherwise escape
        // the ampersand of the entity inserted here.
        text.replace(u'\'', QStringLiteral("&apos;"));
        return text;
    };
    QString text = templateText;
    text.replace(QStringLiteral("{PeekImageUrlMedium}"), escaped(medium));
    text.replace(QStringLiteral("{PeekImageUrlWide}"), escaped(wide));
    text.replace(QStringLiteral("{PeekImageUrlLarge}"), escaped(large));
    text.replace(QStringLiteral("{ComicBookProgress}"), escaped(progress));
    // The title goes last because each replacement scans the whole text, inserted values included.
    // A title that contains "{ComicBookProgress}" therefore stays as it is written.
    text.replace(QStringLiteral("{ComicBookTitle}"), escaped(title));
    return Parse(text, QStringLiteral("reading template"));
}

QCoro::Task<QDomDocument> StartScreenManager::CreateTileNotifForBook(BookPtr book)
{
    if (!book)
        throw ArgumentNullException("No book for the tile", "book");
    auto read = ReadTemplate(QStringLiteral("Reading-") + Variant() + QStringLiteral("-Tile.xml"));
    const QString text = co_await std::move(read);
    co_return FillReadingTemplate(text, ThumbnailUrl(*book, ThumbnailSize::Small),
                                  ThumbnailUrl(*book, ThumbnailSize::Wide), ThumbnailUrl(*book, ThumbnailSize::Large),
                                  ProgressText(*book), book->FriendlyName);
}

QCoro::Task<QDomDocument> StartScreenManager::CreateTileNotifForShelf(ShelfPtr shelf, BookPtr thumbnailBook)
{
    if (!shelf)
        throw ArgumentNullException("No shelf for the tile", "shelf");
    auto read = ReadTemplate(QStringLiteral("Reading-") + Variant() + QStringLiteral("-Tile.xml"));
    const QString text = co_await std::move(read);
    const QString logo = GetImagePath(LogoName);
    // The progress placeholder carries the number of books for a shelf, where a book's tile has
    // its page.
    const QString progress = Strings::Format(Strings::Get("LibraryItem_ShelfContainsXComics"),
                                             {QString::number(shelf->AllBooksDisplayCount())});
    if (!thumbnailBook)
        co_return FillReadingTemplate(text, logo, logo, logo, progress, shelf->Name);
    co_return FillReadingTemplate(text, ThumbnailUrl(*thumbnailBook, ThumbnailSize::Small),
                                  ThumbnailUrl(*thumbnailBook, ThumbnailSize::Wide),
                                  ThumbnailUrl(*thumbnailBook, ThumbnailSize::Large), progress, shelf->Name);
}

QCoro::Task<void> StartScreenManager::EnsureThumbnails(BookPtr book)
{
    // A file opened outside the library is not kept: pictures made for it would stay behind
    // in the thumbnails folder for ever. Its tile shows the logo.
    if (!book || book->IsIsolatedFile())
        co_return;
    // Copied so that replacing the generator during a wait does not change the one used for the
    // second picture.
    ThumbnailGenerator generator = GeneratorSlot();
    if (!generator)
        generator = &Model::Library::GenerateAndSaveThumbnail;
    // Best effort: a cloud book not on the device or an unplugged folder has no page to
    // make them from; the tile then shows the small thumbnail or the logo.
    try {
        // The flags are read afresh after the wait, because the generator works on the same book
        // object. A book with neither picture starts with the large one and goes on to the wide
        // one only if HasLargeThumbnail is set by then. A book that already has both causes no
        // work.
        if (!book->HasLargeThumbnail) {
            auto large = generator(book, ThumbnailSize::Large);
            co_await std::move(large);
        }
        // The wide one is cut from the large one; a page too small for a large thumbnail has
        // neither, and the tile makes do with what there is.
        if (!book->HasWideThumbnail && book->HasLargeThumbnail) {
            auto wide = generator(book, ThumbnailSize::Wide);
            co_await std::move(wide);
        }
    } catch (const std::exception& error) {
        qCInfo(lcStartScreen) << "No large thumbnail for the tile of" << book->FriendlyName << ":" << error.what();
    }
}

QCoro::Task<void> StartScreenManager::ClearAppTile()
{
    Platform::ITileService& service = TileService();
    try {
        TileUpdater updater = GetTileUpdater();
        co_await updater.Clear();
        auto load = LoadDocument(QStringLiteral("Library-") + Variant() + QStringLiteral("-Tile.xml"));
        const QDomDocument library = co_await std::move(load);
        // The indent of -1 writes the XML without added line breaks or spaces, so no extra
        // whitespace gets into the tile's content.
        co_await updater.Update(library.toString(-1));
    } catch (const std::exception& error) {
        // The failure is logged and not passed on, so UpdateAppTile carries on after a failed
        // reset. The pinned tiles are not refreshed in that case.
        qCWarning(lcStartScreen) << "The application tile could not be reset:" << error.what();
        co_return;
    }
    // Shelf tiles name no book and keep their content; one tile that fails leaves the others
    // to be refreshed.
    QList<Platform::SecondaryTile> tiles;
    try {
        tiles = service.FindAllSecondaryTiles();
    } catch (const std::exception& error) {
        qCWarning(lcStartScreen) << "The pinned tiles could not be listed:" << error.what();
        co_return;
    }
    for (const Platform::SecondaryTile& tile : tiles) {
        try {
            // Null for a shelf's tile and for a book the library does not find; both tiles keep
            // what they show.
            BookPtr book = GetBookFromSecondaryTile(tile.TileId);
            if (!book)
                continue;
            auto create = CreateTileNotifForBook(book);
            const QDomDocument content = co_await std::move(create);
            // Addressed by the id of the pinned tile, where GetTileUpdater addresses the
            // application's own tile.
            TileUpdater updater(service, tile.TileId);
            co_await updater.Update(content.toString(-1));
        } catch (const std::exception& error) {
            qCWarning(lcStartScreen) << "The tile" << tile.TileId << "could not be refreshed:" << error.what();
        }
    }
}

QCoro::Task<void> StartScreenManager::QueueRedBook(TileUpdater& updater, BookPtr book)
{
    if (!book->HasLargeThumbnail)
        co_await EnsureThumbnails(book);
    QDomDocument wide = TileTemplates::GetTemplateContent(TileTemplateType::TileWide310x150ImageAndText01);
    TileTemplates::SetImage(wide, 0, ThumbnailUrl(*book, ThumbnailSize::Wide), book->FriendlyName);
    QDomDocument square = TileTemplates::GetTemplateContent(TileTemplateType::TileSquare150x150Image);
    TileTemplates::SetImage(square, 0, ThumbnailUrl(*book, ThumbnailSize::Large), book->FriendlyName);
    QDomDocument small = TileTemplates::GetTemplateContent(TileTemplateType::TileSquare71x71Image);
    TileTemplates::SetImage(small, 0, QStringLiteral("ms-appx:///Assets/Manifest/Red/Square71x71Logo.png"),
                            QStringLiteral("Vellix"));
    // The bindings of the wide and small templates are moved into the square document, so that a
    // single update carries all three tile sizes. Only the square document is sent.
    TileTemplates::AppendBinding(square, wide);
    TileTemplates::AppendBinding(square, small);
    co_await updater.Update(square.toString(-1));
}

QCoro::Task<void> StartScreenManager::QueueTransparentBook(TileUpdater& updater, BookPtr book)
{
    if (!book->HasLargeThumbnail)
        co_await EnsureThumbnails(book);
    const QString progress = ProgressText(*book);
    QDomDocument wide = TileTemplates::GetTemplateContent(TileTemplateType::TileWide310x150PeekImage05);
    // Text slots are addressed by their position in the template: slot 0 takes the page and slot 1
    // the title. The wide tile has room for a phrase around the page, while the square one below
    // gets the bare "1/24" form.
    TileTemplates::SetText(wide, 0, Strings::Format(Strings::Get("LiveTile_CurrentPage"), {progress}));
    TileTemplates::SetText(wide, 1, book->FriendlyName);
    TileTemplates::SetImage(wide, 0, ThumbnailUrl(*book, ThumbnailSize::Wide), book->FriendlyName);
    QDomDocument square = TileTemplates::GetTemplateContent(TileTemplateType::TileSquare150x150PeekImageAndText02);
    TileTemplates::SetText(square, 0, progress);
    TileTemplates::SetText(square, 1, book->FriendlyName);
    TileTemplates::SetImage(square, 0, ThumbnailUrl(*book, ThumbnailSize::Large), book->FriendlyName);
    TileTemplates::AppendBinding(square, wide);
    co_await updater.Update(square.toString(-1));
}

QDomDocument StartScreenManager::TransparentReadingList(const std::vector<BookPtr>& books)
{
    QDomDocument large = TileTemplates::GetTemplateContent(TileTemplateType::TileSquare310x310SmallImagesAndTextList05);
    TileTemplates::SetText(large, 0, Strings::Get("LiveTile_Reading"));
    // Slot 0 holds the heading, so book k uses picture k and text slots 2k+1 and 2k+2: the first
    // book fills texts 1 and 2, the third fills 5 and 6. UpdateAppTile passes at most three books,
    // which keeps the highest text slot at 6.
    for (int k = 0; k < int(books.size()); ++k) {
        const Model::Book& book = *books[size_t(k)];
        TileTemplates::SetImage(large, k, ThumbnailUrl(book, ThumbnailSize::Large), book.FriendlyName);
        TileTemplates::SetText(large, 2 * k + 1, book.FriendlyName);
        // CurrentPage counts from zero, hence the extra one: with 24 pages and CurrentPage 4, the
        // fifth page is open and 19 remain. On the last page the result is 0.
        const qint64 remaining = qint64(book.PageCount) - book.CurrentPage - 1;
        TileTemplates::SetText(large, 2 * k + 2,
                               Strings::Format(Strings::Get("LiveTile_RemainingPages"), {QString::number(remaining)}));
    }
    return large;
}

int StartScreenManager::PendingTileUpdates()
{
    return Pending();
}

QCoro::Task<void> StartScreenManager::WaitForTileUpdates()
{
    // Checks the count every 10 milliseconds. It must not be awaited from inside an update, whose
    // own count would keep the loop from ending. Only the two UpdateAppTile overloads are counted;
    // pinning and a direct ClearAppTile are not waited for.
    while (Pending() > 0)
        co_await ThreadHelper::Sleep(10);
}

QCoro::Task<void> StartScreenManager::UpdateAppTile(std::vector<BookPtr> books)
{
    const PendingUpdate pending;
    // The reset comes first so that the library content is what remains when there is no book to
    // show or the live tile is disabled.
    co_await ClearAppTile();
    // The queueing methods dereference each book without a test. Removing the null ones before the
    // cut to three also keeps them from taking a place.
    std::erase(books, nullptr);
    if (books.empty() || Model::Settings::Instance().DisableLiveTile)
        co_return;
    TileUpdater updater = GetTileUpdater();
    // Removes the library content that the reset has just put up, so that the tile goes through
    // the books alone.
    co_await updater.Clear();
    updater.EnableNotificationQueue(true);
    // With five books the first three are kept, and together with the closing update below that
    // makes four updates in the queue.
    if (books.size() > 3)
        books.resize(3);
    if (Model::Settings::Instance().RedTileBackground()) {
        for (const BookPtr& book : books)
            co_await QueueRedBook(updater, book);
        // The red style ends with a fixed library document, where the other style ends with the
        // list of books.
        auto load = LoadDocument(QStringLiteral("Library-Red-Large.xml"));
        const QDomDocument last = co_await std::move(load);
        co_await updater.Update(last.toString(-1));
    } else {
        for (const BookPtr& book : books)
            co_await QueueTransparentBook(updater, book);
        // Built after the loop, when EnsureThumbnails has had its chance to make the large
        // pictures that the list shows.
        co_await updater.Update(TransparentReadingList(books).toString(-1));
    }
}

QCoro::Task<void> StartScreenManager::UpdateAppTile(BookPtr book)
{
    if (!book)
        throw ArgumentNullException("No book for the tile", "book");
    const PendingUpdate pending;
    // Runs before the setting is looked at, so the pictures are there for pinned tiles too, which
    // ClearAppTile refreshes when the live tile is disabled.
    co_await EnsureThumbnails(book);
    TileUpdater updater = GetTileUpdater();
    co_await updater.Clear();
    if (Model::Settings::Instance().DisableLiveTile) {
        co_await ClearAppTile();
        co_return;
    }
    auto create = CreateTileNotifForBook(book);
    const QDomDocument content = co_await std::move(create);
    // One document serves this case, so no notification queue is switched on. Pinned tiles are not
    // refreshed on this path, since ClearAppTile is not called.
    co_await updater.Update(content.toString(-1));
}

// Tile content keeps its addresses as they are, while the launcher's picture goes through
// ResolveAddress, which turns package and file addresses into paths.
QString StartScreenManager::LauncherLogo(const BookPtr& book)
{
    // The book's own picture makes the launcher recognisable; the logo stands in without one.
    if (book)
        return ResolveAddress(ThumbnailUrl(*book, ThumbnailSize::Large));
    return ResolveAddress(GetImagePath(LogoName));
}

// Takes the task and not the finished document, so that a failure while building the content is
// caught here as well: a coroutine keeps its exception in the task and rethrows it when awaited.
QCoro::Task<void> StartScreenManager::PushPinnedContent(QString tileId, QCoro::Task<QDomDocument> content)
{
    // The tile exists now: content that cannot be sent leaves it with its launcher's name and
    // picture, and the pin still went through.
    try {
        const QDomDocument document = co_await std::move(content);
        co_await TileService().Update(tileId, document.toString(-1));
    } catch (const std::exception& error) {
        qCWarning(lcStartScreen) << "The content of the pinned tile" << tileId << "was not sent:" << error.what();
    }
}

QCoro::Task<bool> StartScreenManager::PinOrUnpinBook(BookPtr book, QRectF placement)
{
    if (!book)
        throw ArgumentNullException("No book to pin", "book");
    Platform::ITileService& service = TileService();
    const QString tileId = GetBookTileId(*book);
    // Unpinning needs no picture.
    if (service.SecondaryTileExists(tileId))
        co_return co_await service.RequestDelete(tileId, placement);
    // Has to come before the tile is described, because LauncherLogo picks the picture from the
    // book's flags as they stand at that moment.
    co_await EnsureThumbnails(book);
    // The "book-" argument names the kind of item, which the tile id does not. The name is cleaned
    // here too, since it reaches the service outside the XML content.
    Platform::SecondaryTile tile{tileId, WithoutControlCharacters(book->FriendlyName),
                                 QStringLiteral("book-") + book->Id.toString(QUuid::WithoutBraces), LauncherLogo(book)};
    auto request = service.RequestCreate(tile, placement);
    const bool pinned = co_await std::move(request);
    // Content is sent only after the service accepted the request; a refused pin has no tile to
    // fill.
    if (pinned)
        co_await PushPinnedContent(tileId, CreateTileNotifForBook(book));
    co_return pinned;
}

QCoro::Task<bool> StartScreenManager::PinOrUnpinShelf(ShelfPtr shelf, QRectF placement)
{
    if (!shelf)
        throw ArgumentNullException("No shelf to pin", "shelf");
    Platform::ITileService& service = TileService();
    const QString tileId = GetShelfTileId(*shelf);
    if (service.SecondaryTileExists(tileId))
        co_return co_await service.RequestDelete(tileId, placement);
    // A shelf without books has no picture of its own: its tile shows the logo.
    BookPtr book = shelf->GetBackgroundBook(true);
    // The same book supplies the launcher's picture and the tile's content below, so the two
    // agree. It may be null, which both accept.
    if (book)
        co_await EnsureThumbnails(book);
    Platform::SecondaryTile tile{tileId, WithoutControlCharacters(shelf->Name),
                                 QStringLiteral("shelf-") + shelf->Id.toString(QUuid::WithoutBraces), LauncherLogo(book)};
    auto request = service.RequestCreate(tile, placement);
    const bool pinned = co_await std::move(request);
    if (pinned)
        co_await PushPinnedContent(tileId, CreateTileNotifForShelf(shelf, book));
    co_return pinned;
}

namespace {

// A pin started from a page: its failure is logged and shown, never thrown at the page.
QCoro::Task<std::optional<bool>> ShowPinFailure(QCoro::Task<bool> pin, QLatin1String what)
{
    // The message is carried out of the handler because C++ does not allow co_await inside a catch
    // block, and showing the dialog has to be awaited.
    QString failure;
    try {
        co_return co_await std::move(pin);
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    qCWarning(lcStartScreen) << "Pinning the" << what << "failed:" << failure;
    co_await DialogService::Instance()->ShowGenericErrorAsync(failure);
    // An empty result means that the pin failed and the user was told; false is an ordinary answer
    // from the tile service.
    co_return std::nullopt;
}

} // namespace

QCoro::Task<std::optional<bool>> StartScreenManager::TryPinOrUnpinBook(BookPtr book, QRectF placement)
{
    // Even a null book ends in the error dialog: PinOrUnpinBook is a coroutine, so its exception
    // waits in the task until ShowPinFailure awaits it. The label is a view of a literal, which
    // outlives the wait.
    return ShowPinFailure(PinOrUnpinBook(std::move(book), placement), QLatin1String("book"));
}

QCoro::Task<std::optional<bool>> StartScreenManager::TryPinOrUnpinShelf(ShelfPtr shelf, QRectF placement)
{
    // The shelf is moved into the inner coroutine, whose own copy keeps it alive until the pin is
    // finished.
    return ShowPinFailure(PinOrUnpinShelf(std::move(shelf), placement), QLatin1String("shelf"));
}

} // namespace Quillbeck::Vellix::App::Common
