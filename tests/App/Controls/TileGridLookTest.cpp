// A look at a shelf as a user sees it: real thumbnails made by the library from the books
// of the library benchmark (scanned-looking pages), every kind of mark, at a wide and a
// narrow width. Runs only with VELLIX_LOOK_BOOKS=<folder of CBZ books> and saves the grabs
// in VELLIX_SAVE_GRABS.
#include "App/Mvvm/TilesFixture.h"

#include "Common/QmlEngineSetup.h"
#include "Model/Folder.h"
#include "Model/Storage/BooksDatabase.h"
#include "Mvvm/ShelfViewModel.h"

#include <QDirIterator>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using namespace TilesTest;

namespace {

// Adds nothing to the base; it gives the test a suite name of its own, so that it can be selected
// apart from the other tile tests.
class TileGridLook : public TilesTestBase
{
};

TEST_F(TileGridLook, AShelfWithRealThumbnails)
{
    const QString books = qEnvironmentVariable("VELLIX_LOOK_BOOKS");
    const QString grabs = qEnvironmentVariable("VELLIX_SAVE_GRABS");
    if (books.isEmpty() || grabs.isEmpty())
        GTEST_SKIP() << "set VELLIX_LOOK_BOOKS and VELLIX_SAVE_GRABS";
    Model::Helpers::ImageHelper::SetPixelsRatio(1.0);
    QDir().mkpath(Model::Storage::StorageManager::LocalFolderPath());
    Model::Storage::BooksDatabase(Model::Storage::StorageManager::DatabasePath()).CreateTable();
    auto shelf = AddShelf(library.Shelf, QStringLiteral("Series 0"));
    QDirIterator it(books, {QStringLiteral("*.cbz")}, QDir::Files, QDirIterator::Subdirectories);
    QStringList files;
    while (it.hasNext())
        files << it.next();
    // QDirIterator promises no order. Sorting gives a book the same title and marks on each run
    // over the same folder, so grabs can be compared.
    files.sort();
    const QStringList titles{"The Long Night", "Harbour Lights", "Red Skies", "Ironclad", "Winter Road",
                             "The Glass City", "Deep Water", "Northbound", "Ashes", "Lantern",
                             "The Quiet Hour", "Salt and Stone"};
    // Stops at 12 because there are 12 titles to index. The marks further down reach Books[6], so
    // the folder must hold at least seven books.
    for (int i = 0; i < std::min<int>(12, int(files.size())); ++i) {
        auto book = Model::Book::CreateFromFile(files[i]);
        book->FriendlyName = QStringLiteral("Volume %1 - %2").arg(i + 1).arg(titles[i]);
        book->PageCount = 20;
        // The remainder picks the reading state: books 0, 3, 6 and 9 are on page 0, books 1, 4, 7
        // and 10 in the middle at 7, and the others on 19, the last of 20 pages counted from 0.
        book->CurrentPage = (i % 3 == 1) ? 7 : (i % 3 == 2 ? 19 : 0);
        book->SetStatus(std::nullopt);
        // The first book shows the case of page 0 with no page count at all, beside the other
        // unread books that have 20 pages.
        if (i == 0)
            book->PageCount = 0;
        shelf->Books.push_back(book);
    }
    // Thumbnails the way the library makes them.
    auto folder = std::make_shared<Model::Folder>(books, Model::FolderType::Local);
    library.Folders.push_back(folder);
    // The last two books go without a thumbnail: with 12 books, 0 to 9 get one and 10 and 11 do
    // not. The size is cast to int before the subtraction, so a single book gives -1 and no pass,
    // where an unsigned size would wrap round.
    for (int i = 0; i < int(shelf->Books.size()) - 2; ++i) {
        auto book = shelf->Books[size_t(i)];
        auto generate = Model::Library::GenerateAndSaveThumbnail(book, Model::Helpers::ImageHelper::ThumbnailSize::Small);
        // A failure is recorded and the loop goes on, so one unreadable book fails the test but
        // the others still get their pictures.
        try {
            VellixTest::Await(std::move(generate));
        } catch (const std::exception& error) {
            ADD_FAILURE() << error.what();
        }
        book->HasThumbnail = true;
    }
    shelf->Books[3]->IsRemote = true; // on the cloud only
    shelf->Books[4]->IsRemote = true;
    shelf->Books[4]->IsDownloading = true;
    // Book 5 is now in both shelves. The thumbnail loop has already run, so the inner shelf holds
    // a book with its thumbnail made.
    auto inner = AddShelf(shelf, QStringLiteral("Specials"));
    inner->Books.push_back(shelf->Books[5]);
    // A book of a library folder that is not reachable now.
    auto gone = std::make_shared<Model::Folder>(QStringLiteral("/media/usb/Comics"), Model::FolderType::Local);
    // The book refers to its folder by Id, so the folder needs one before Books[6] copies it.
    gone->Id = QUuid::createUuid();
    gone->Available = false;
    library.Folders.push_back(gone);
    shelf->Books[6]->FolderId = gone->Id;

    Mvvm::ShelfViewModel vm(context);
    vm.Load(shelf, false);
    // The extra item is the inner shelf: 12 books make 13 items. They are awaited because the
    // tiles used next must be there.
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return vm.Items()->Count() == int(shelf->Books.size()) + 1; }));
    vm.Tiles()[2]->SetIsSelected(true);
    // Found by its book and not by an index, since the order of the tiles is the view model's
    // choice and need not be that of shelf->Books.
    for (auto* tile : vm.Tiles())
        if (tile->SourceBook() == shelf->Books[4])
            tile->SetDownloadProgress(42);

    QQmlEngine engine;
    Common::QmlEngineSetup::Prepare(engine);
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick
        import QtQuick.Controls
        import Vellix
        Window {
            id: w
            property var vm
            visible: true
            color: Theme.background
            Label {
                id: title
                x: Theme.margin; y: Theme.margin
                text: w.vm.Name
                font.pixelSize: Theme.fontTitle
                color: Theme.foreground
            }
            GridView {
                anchors.fill: parent
                anchors.topMargin: title.height + Theme.margin * 2
                anchors.leftMargin: Theme.margin
                model: w.vm.Items
                cellWidth: Theme.tileWidth + Theme.spacing * 2
                cellHeight: Theme.tileHeight + 64
                reuseItems: true
                delegate: LibraryTile {}
            }
        })", QUrl());
    ASSERT_FALSE(component.isError()) << component.errorString().toStdString();
    // The view model is set at creation, so that w.vm.Name and w.vm.Items are valid when the
    // bindings first run. The window is declared after both vm and engine and is therefore
    // destroyed before them.
    std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow*>(
        component.createWithInitialProperties({{QStringLiteral("vm"), QVariant::fromValue<QObject*>(&vm)}})));
    ASSERT_TRUE(window);
    // The width names the file, giving shelf-1280.png and shelf-420.png from the same window.
    for (const QSize size : {QSize(1280, 800), QSize(420, 800)}) {
        window->resize(size);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // The condition is never true, so this waits the full 1.5 seconds after each resize;
        // thumbnails and animations get that time to settle before the grab.
        VellixTest::SpinUntil([] { return false; }, std::chrono::milliseconds(1500));
        window->grabWindow().save(grabs + QStringLiteral("/shelf-%1.png").arg(size.width()));
    }
}

} // namespace
