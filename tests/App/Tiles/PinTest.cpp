// Pinning and unpinning book and shelf tiles, and a pinned launcher opening its book.
#include "TilesFixture.h"

#include "App.h"
#include "AppCode.h"
#include "Common/ActivationArguments.h"
#include "Common/AppServices.h"
#include "Common/FolderPickerNavigationData.h"
#include "Common/DialogService.h"
#include "Common/NavigationParameters.h"
#include "Common/WindowManager.h"
#include "Mvvm/LibraryItemViewModel.h"
#include "Platform/DesktopEntry.h"
#include "Platform/DesktopTileService.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace TilesTest {
namespace {

using App::Common::DialogService;

// Pins and unpins through StartScreenManager, first against the fixture's recording tile service
// and at the end against the desktop service that writes real launcher files. Pinning makes the
// thumbnails, creates the tile and then sends its content; the same command on a pinned tile
// removes it. The outcomes are kept apart: true for done, false for declined, and an error dialog
// for a failed request. The last test reads the command line back from a launcher and starts the
// application with it, so the arguments written by pinning must match what activation understands.
class PinTest : public TilesFixture
{
protected:
    void TearDown() override
    {
        auto* dialogs = DialogService::Instance();
        // The dialog service is shared by all tests, so a dialog left open by a failed check would
        // still be up in the next one. The loop closes dialogs until none is left.
        while (dialogs->IsOpen())
            dialogs->Dismiss();
        TilesFixture::TearDown();
    }
};

TEST_F(PinTest, ABookIsPinnedWithItsThumbnailsMadeFirstAndUnpinnedWhenPinned)
{
    const auto book = AddBook(QStringLiteral("Tom & Jerry"), 2, 9, false);
    // Spelled out by hand instead of calling GetBookTileId, so the test also holds the form of the
    // id.
    const QString tileId = QStringLiteral("tile-") + Id(book->Id);
    const QRectF button(10, 20, 48, 48);
    EXPECT_FALSE(StartScreenManager::IsBookPinned(*book));

    EXPECT_TRUE(VellixTest::Await(StartScreenManager::PinOrUnpinBook(book, button)));
    // Each entry is the book's name and the number of the size: 2 is the large picture, 1 the wide
    // one. The small one is not asked for.
    EXPECT_EQ(generated, (QStringList{QStringLiteral("Tom & Jerry 2"), QStringLiteral("Tom & Jerry 1")}));
    ASSERT_TRUE(tiles->Tiles.contains(tileId));
    const Platform::SecondaryTile tile = tiles->Tiles.value(tileId);
    EXPECT_EQ(tile.DisplayName, QStringLiteral("Tom & Jerry"));
    EXPECT_EQ(tile.Arguments, QStringLiteral("book-") + Id(book->Id));
    EXPECT_EQ(tile.Logo, QUrl(Url(book, ThumbnailSize::Large)).toLocalFile()) << "the launcher shows the book";
    EXPECT_TRUE(StartScreenManager::IsBookPinned(*book));
    ASSERT_EQ(tiles->Notifications(tileId).size(), 1);
    // Only the delivery is checked here: the tile must have received exactly what
    // CreateTileNotifForBook makes.
    EXPECT_EQ(Canonical(tiles->Notifications(tileId)[0]),
              Canonical(VellixTest::Await(StartScreenManager::CreateTileNotifForBook(book))));
    // The button's rectangle reaches the tile service unchanged, and only once, for one pin.
    EXPECT_EQ(tiles->Placements, QList<QRectF>{button});

    // Pinned already: the same command unpins, and says whether it did.
    EXPECT_TRUE(VellixTest::Await(StartScreenManager::PinOrUnpinBook(book, button)));
    EXPECT_FALSE(StartScreenManager::IsBookPinned(*book));
    EXPECT_EQ(generated.size(), 2) << "the thumbnails are there now";

    // Declining is an ordinary answer, so the result is false and no exception is thrown.
    tiles->DeclinePins = true;
    EXPECT_FALSE(VellixTest::Await(StartScreenManager::PinOrUnpinBook(book, button)));
    EXPECT_FALSE(StartScreenManager::IsBookPinned(*book));
    EXPECT_TRUE(tiles->Notifications(tileId).isEmpty()) << "a declined pin sends nothing";
}

TEST_F(PinTest, AShelfWithoutBooksIsPinnedWithTheLogo)
{
    auto empty = std::make_shared<Model::Shelf>();
    empty->Name = QStringLiteral("Nothing yet");
    Model::Library::Instance().Shelf->Shelves.push_back(empty);
    EXPECT_TRUE(VellixTest::Await(StartScreenManager::PinOrUnpinShelf(empty)));
    const QString tileId = StartScreenManager::GetShelfTileId(*empty);
    ASSERT_TRUE(StartScreenManager::IsShelfPinned(*empty));
    EXPECT_EQ(tiles->Tiles.value(tileId).Arguments, QStringLiteral("shelf-") + Id(empty->Id));
    // The launcher's logo is the application's resource path, whereas the content below keeps the
    // ms-appx address of the same picture.
    EXPECT_EQ(tiles->Tiles.value(tileId).Logo, QStringLiteral(":/qt/qml/Vellix/Assets/Manifest/Square150x150Logo.png"));
    const QDomDocument content = Parse(tiles->Notifications(tileId).value(0));
    // The four images are one in the small square, one in the medium square and two in the wide
    // tile.
    EXPECT_EQ(Attributes(content, QStringLiteral("image"), QStringLiteral("src")),
              QStringList(4, QStringLiteral("ms-appx:///Assets/Manifest/Square150x150Logo.png")));
    EXPECT_TRUE(generated.isEmpty());

    // A shelf with books takes its background book's pictures, made first.
    auto shelf = std::make_shared<Model::Shelf>();
    shelf->Name = QStringLiteral("Série <1>");
    const auto cover = AddBook(QStringLiteral("Cover"), 0, 3, false);
    shelf->Books = {cover};
    Model::Library::Instance().Shelf->Shelves.push_back(shelf);
    EXPECT_TRUE(VellixTest::Await(StartScreenManager::PinOrUnpinShelf(shelf)));
    EXPECT_EQ(generated, (QStringList{QStringLiteral("Cover 2"), QStringLiteral("Cover 1")}));
    const Platform::SecondaryTile tile = tiles->Tiles.value(StartScreenManager::GetShelfTileId(*shelf));
    EXPECT_EQ(tile.DisplayName, QStringLiteral("Série <1>"));
    // The shelf is named after itself but pictured by its book.
    EXPECT_EQ(tile.Logo, QUrl(Url(cover, ThumbnailSize::Large)).toLocalFile());
}

TEST_F(PinTest, TheGuardedFormsShowAFailureInsteadOfThrowing)
{
    tiles->FailRequests = true;
    auto* dialogs = DialogService::Instance();
    auto shelf = std::make_shared<Model::Shelf>();
    for (int i = 0; i < 2; ++i) {
        // The first round fails in the tile service, the second is given no book at all; both must
        // end the same way. The task is kept and not awaited yet, because it cannot finish while
        // its dialog is open.
        auto attempt = i == 0 ? StartScreenManager::TryPinOrUnpinShelf(shelf) : StartScreenManager::TryPinOrUnpinBook(nullptr);
        // The generic error dialog is up until the user closes it; then the command ends.
        ASSERT_TRUE(VellixTest::SpinUntil([&] { return dialogs->IsOpen(); })) << i;
        EXPECT_EQ(dialogs->Title(), App::Common::Strings::Get("Error_GenericErrorTitle"));
        // The dialog has to be closed before the await below, which would otherwise wait for a
        // user who never comes.
        dialogs->Dismiss();
        // Starts out holding a value, so an empty answer can only have come from the command.
        // Empty means failed, which callers can tell from false, a declined request.
        std::optional<bool> answer = true;
        EXPECT_NO_THROW(answer = VellixTest::Await(std::move(attempt)));
        EXPECT_FALSE(answer.has_value());
    }
    EXPECT_TRUE(tiles->Tiles.isEmpty());
}

TEST_F(PinTest, TheTileOfALibraryItemPinsAndUnpinsItsBookOrShelf)
{
    const auto book = AddBook(QStringLiteral("Item"), 0, 4);
    auto shelf = std::make_shared<Model::Shelf>();
    shelf->Name = QStringLiteral("Shelf");
    // The factory returns a bare pointer, which the test takes over and deletes.
    std::unique_ptr<App::Mvvm::LibraryItemViewModel> bookItem(
        App::Mvvm::LibraryItemViewModel::CreateFromBook(book, nullptr, &Model::Library::Instance()));
    std::unique_ptr<App::Mvvm::LibraryItemViewModel> shelfItem(
        App::Mvvm::LibraryItemViewModel::CreateFromShelf(shelf, nullptr, &Model::Library::Instance()));
    EXPECT_FALSE(bookItem->IsPinned());
    EXPECT_TRUE(VellixTest::Await(bookItem->PinOrUnpin()));
    EXPECT_TRUE(bookItem->IsPinned());
    // This shelf was never put into the library, and its item can be pinned all the same.
    EXPECT_TRUE(VellixTest::Await(shelfItem->PinOrUnpin()));
    EXPECT_TRUE(shelfItem->IsPinned());
    EXPECT_TRUE(tiles->Tiles.value(StartScreenManager::GetShelfTileId(*shelf)).Arguments.startsWith(QStringLiteral("shelf-")));
    EXPECT_TRUE(VellixTest::Await(bookItem->PinOrUnpin()));
    EXPECT_FALSE(bookItem->IsPinned());

    // A failing request is shown, and the command ends with false.
    tiles->FailRequests = true;
    // The shelf is pinned at this point, so the request that fails is the one to unpin it.
    auto attempt = shelfItem->PinOrUnpin();
    ASSERT_TRUE(VellixTest::SpinUntil([] { return DialogService::Instance()->IsOpen(); }));
    DialogService::Instance()->Dismiss();
    // The item returns a plain bool, so a failure that was shown and a refusal both come out as
    // false here.
    EXPECT_FALSE(VellixTest::Await(std::move(attempt)));
}

// What the shell needs for a launch: the book and shelf the launcher names.
class LaunchServices : public App::Common::AppServices
{
public:
    // The start-up steps finish at once and touch no stored settings, which leaves the launch with
    // nothing to do but navigate.
    QCoro::Task<void> LoadSettings() override { co_return; }
    QCoro::Task<void> RecordLaunch() override { co_return; }
    QCoro::Task<void> MigrateVersionIfRequired() override { co_return; }
    QCoro::Task<void> ClearSearchSmartView() override { co_return; }
    std::optional<bool> AutoRefreshLibrary() override { return false; }
    bool IsLibraryEmpty() override { return false; }
    QVariant FindBook(const QUuid& id) override
    {
        // The library of the running test is searched, so the page receives the very object the
        // test created. A null result becomes an invalid QVariant instead of a QVariant holding a
        // null pointer.
        auto found = Model::Library::Instance().FindBook(id);
        return found ? QVariant::fromValue(found) : QVariant();
    }
    QVariant FindShelf(const QUuid& id) override
    {
        auto found = Model::Library::Instance().FindShelf(id);
        return found ? QVariant::fromValue(found) : QVariant();
    }
};

// Returns the program and arguments from the first Exec line of a launcher, with the desktop entry
// quoting undone. The list is empty when there is no such line; a file that cannot be opened is
// reported as a failed check and then reads as empty.
QStringList ExecOf(const QString& launcher)
{
    QFile file(launcher);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << launcher.toStdString();
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n'))
        if (line.startsWith(QStringLiteral("Exec=")))
            return Platform::DesktopEntry::SplitExecValue(line.mid(5));
    return {};
}

TEST_F(PinTest, APinnedLauncherOpensItsBookAndItsShelf)
{
    QTemporaryDir xdg;
    // Kept so that the variable can be put back at the end; it belongs to the whole process and
    // not just to this test.
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    // Has to be set before the service below is created and used, so that launchers land in the
    // temporary folder and not among the user's own applications.
    qputenv("XDG_DATA_HOME", xdg.path().toUtf8());
    StartScreenManager::SetTileService(std::make_shared<Platform::DesktopTileService>());
    // The quotes and the ampersand have to survive being written into a launcher file.
    const auto book = AddBook(QStringLiteral("Volume \"3\" & more"), 0, 12);
    auto shelf = std::make_shared<Model::Shelf>();
    shelf->Name = QStringLiteral("Empty");
    Model::Library::Instance().Shelf->Shelves.push_back(shelf);

    ASSERT_TRUE(VellixTest::Await(StartScreenManager::PinOrUnpinBook(book)));
    ASSERT_TRUE(VellixTest::Await(StartScreenManager::PinOrUnpinShelf(shelf)));
    const QString applications = xdg.path() + QStringLiteral("/applications/");
    const QString bookLauncher = applications + QStringLiteral("vellix-tile-") + Id(book->Id) + QStringLiteral(".desktop");
    const QString shelfLauncher = applications + QStringLiteral("vellix-tile-") + Id(shelf->Id) + QStringLiteral(".desktop");
    ASSERT_TRUE(QFile::exists(bookLauncher));
    EXPECT_TRUE(StartScreenManager::IsBookPinned(*book));
    EXPECT_EQ(StartScreenManager::TileService().FindAllSecondaryTiles().size(), 2);
    // The shelf's launcher names the logo, copied out of the application.
    QFile shelfFile(shelfLauncher);
    ASSERT_TRUE(shelfFile.open(QIODevice::ReadOnly));
    const QString shelfText = QString::fromUtf8(shelfFile.readAll());
    const qsizetype iconAt = shelfText.indexOf(QStringLiteral("\nIcon="));
    ASSERT_GE(iconAt, 0);
    // The text "\nIcon=" is six characters long, and the search for the end of the line starts one
    // further on to skip its own line feed. With iconAt at 40 and the next line feed at 60, this
    // takes 14 characters from position 46.
    const QString icon = shelfText.mid(iconAt + 6, shelfText.indexOf(u'\n', iconAt + 1) - iconAt - 6);
    EXPECT_TRUE(QFile::exists(icon)) << icon.toStdString();
    // The book's tile content is kept in the local data folder.
    EXPECT_EQ(StartScreenManager::TileService().Notifications(StartScreenManager::GetBookTileId(*book)).size(), 1);

    const QStringList command = ExecOf(bookLauncher);
    // The program and a single argument: the book's id must not be split.
    ASSERT_EQ(command.size(), 2);
    EXPECT_EQ(command[0], QCoreApplication::applicationFilePath());

    // The start the launcher makes reaches the first navigation with the book.
    auto services = std::make_shared<LaunchServices>();
    {
        App::App application(services);
        // The program's own path is dropped, as activation expects only the arguments. The state
        // says that no instance was running, which makes this a first start.
        VellixTest::Await(application.Activate(App::Common::Activation::FromCommandLine(
            command.mid(1), QDir::currentPath(), App::Common::ApplicationExecutionState::NotRunning)));
        // A missing main page turns into a null frame and so into a failed check on the next line,
        // not a crash.
        auto* frame = application.Code()->GetMainPage() ? application.Code()->GetMainPage()->ContentFrame() : nullptr;
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->CurrentSourcePageType(), App::Common::PageNames::Read);
        // Both sides are pointers, so this asks for the same object and not merely an equal book.
        EXPECT_EQ(App::Common::BookParameter(frame->CurrentParameter()), book);

        // A launcher used while the application runs is forwarded to it, and navigates.
        application.OnForwarded(ExecOf(shelfLauncher).mid(1), QDir::currentPath());
        // OnForwarded returns nothing to await, so the test turns the event loop until the shelf
        // page is shown.
        EXPECT_TRUE(VellixTest::SpinUntil([&] { return frame->CurrentSourcePageType() == App::Common::PageNames::Shelf; }));
        EXPECT_EQ(App::Common::ShelfParameter(frame->CurrentParameter()), shelf);
    }
    // Done after the application has gone out of scope, so that later tests do not find its
    // window.
    App::Common::WindowManager::SetWindow(nullptr);

    EXPECT_TRUE(VellixTest::Await(StartScreenManager::PinOrUnpinBook(book)));
    // Unpinning takes away both halves of the tile, the launcher file and the stored content
    // checked below.
    EXPECT_FALSE(QFile::exists(bookLauncher));
    EXPECT_FALSE(StartScreenManager::IsBookPinned(*book));
    EXPECT_TRUE(StartScreenManager::TileService().Notifications(StartScreenManager::GetBookTileId(*book)).isEmpty());
    qputenv("XDG_DATA_HOME", saved);
}

} // namespace
} // namespace TilesTest
