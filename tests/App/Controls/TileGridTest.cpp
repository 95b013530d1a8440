/*
 * Shows a shelf in a real window and checks its tiles, partly through the item tree and partly
 * through the colours of a grab. The path is the same in both tests: fill a shelf and write its
 * thumbnails, load it into a ShelfViewModel, wait for the item count, then hand the view model to
 * ShowGrid. Tiles and thumbnails appear some time after that, so the tests poll for parts by
 * object name before they look at pixels. The view model and the fixture's engine have to outlive
 * the window.
 */
#include "App/Mvvm/TilesFixture.h"

#include "Common/QmlEngineSetup.h"
#include "Mvvm/ShelfViewModel.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using namespace TilesTest;

namespace {

class TileGrid : public TilesTestBase
{
protected:
    // A grid of the shelf's tiles, as the shelf page lays them out.
    std::unique_ptr<QQuickWindow> ShowGrid(Mvvm::ShelfViewModel& vm, QSize size = {1280, 800})
    {
        // The engine is prepared before the component is compiled, since the QML imports Vellix
        // and reads Theme.
        Common::QmlEngineSetup::Prepare(engine);
        QQmlComponent component(&engine);
        component.setData(R"(
            import QtQuick
            import Vellix
            Window {
                id: w
                property var vm
                visible: true
                color: Theme.background
                GridView {
                    objectName: "Grid"
                    anchors.fill: parent
                    anchors.margins: Theme.margin
                    model: w.vm ? w.vm.Items : null
                    cellWidth: Theme.tileWidth + Theme.spacing * 2
                    cellHeight: Theme.tileHeight + 64
                    reuseItems: true
                    cacheBuffer: cellHeight
                    delegate: LibraryTile {}
                }
            })", QUrl());
        // QML that does not compile is caught here, and QML that fails while its objects are made
        // is caught below. Both report the reason and return null, so a caller must assert the
        // window before using it.
        if (component.isError()) {
            ADD_FAILURE() << component.errorString().toStdString();
            return nullptr;
        }
        // Only a pointer to the view model goes in; the caller keeps it and must destroy the
        // window first.
        auto* object = component.createWithInitialProperties({{QStringLiteral("vm"), QVariant::fromValue<QObject*>(&vm)}});
        if (!object) {
            ADD_FAILURE() << component.errorString().toStdString();
            return nullptr;
        }
        std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow*>(object));
        window->resize(size);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return window;
    }

    // Walks the visual children depth first, and looks inside a match as well. It uses
    // childItems() because a view's delegates hang in the visual tree and need not be found as
    // QObject children. isVisible() is false too when a parent is hidden, so parts of a hidden
    // tile do not count.
    static QList<QQuickItem*> Named(QQuickItem* root, const QString& name)
    {
        QList<QQuickItem*> found;
        for (auto* child : root->childItems()) {
            if (child->objectName() == name && child->isVisible())
                found << child;
            found << Named(child, name);
        }
        return found;
    }

    // The rectangle is in image pixels, both edges included, and must lie inside the image. The
    // sums are 64 bits wide so that a large area cannot overflow them; an empty rectangle gives an
    // invalid colour and no division by zero.
    static QColor MeanColour(const QImage& image, const QRect& rect)
    {
        qint64 r = 0, g = 0, b = 0, n = 0;
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x) {
                const QRgb p = image.pixel(x, y);
                r += qRed(p);
                g += qGreen(p);
                b += qBlue(p);
                ++n;
            }
        return n ? QColor(int(r / n), int(g / n), int(b / n)) : QColor();
    }

    // Without the variable this does nothing, so a normal run writes no files.
    void SaveGrab(const QImage& image, const char* name)
    {
        if (const auto folder = qEnvironmentVariable("VELLIX_SAVE_GRABS"); !folder.isEmpty())
            image.save(folder + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
    }

    // A member and not a local of ShowGrid, because the returned window still needs it. The window
    // is a local of the test and is gone before the fixture is.
    QQmlEngine engine;
};

TEST_F(TileGrid, TilesShowTheirThumbnailsOrTheirLetters)
{
    auto shelf = AddShelf(library.Shelf, QStringLiteral("Saga"));
    const QColor colours[] = {QColor(200, 40, 40), QColor(40, 160, 60), QColor(40, 80, 200), QColor(220, 180, 40)};
    for (int i = 0; i < 8; ++i) {
        auto book = AddBook(shelf, QStringLiteral("Saga volume %1").arg(i + 1), i, 8);
        // Volumes 1 to 6 get a cover and volumes 7 and 8 do not, so one grid shows both kinds of
        // tile.
        if (i < 6)
            WriteThumbnail(book, colours[i % 4]);
    }
    auto inner = AddShelf(shelf, QStringLiteral("Specials"));
    WriteThumbnail(AddBook(inner, QStringLiteral("Special")), QColor(150, 60, 180));

    Mvvm::ShelfViewModel vm(context);
    vm.Load(shelf, false);
    // Eight books and the inner shelf.
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return vm.Items()->Count() == 9; }));
    auto window = ShowGrid(vm);
    ASSERT_TRUE(window);
    auto* grid = window->findChild<QQuickItem*>(QStringLiteral("Grid"));
    ASSERT_TRUE(grid);

    // Every tile with a thumbnail shows it, decoded off the main thread.
    Common::ThumbnailImageProvider::ResetCounters();
    // Status 1 is Image.Ready. Seven are expected: six books with a cover, and the inner shelf,
    // whose tile shows one through its single book.
    ASSERT_TRUE(VellixTest::SpinUntil([&] {
        int ready = 0;
        for (auto* image : Named(grid, QStringLiteral("TileThumbnail")))
            ready += image->property("status").toInt() == 1;
        return ready == 7;
    })) << "thumbnails not shown";
    EXPECT_EQ(Common::ThumbnailImageProvider::DecodedOnMainThreadCount(), 0);

    QImage image = window->grabWindow().convertToFormat(QImage::Format_RGB32);
    SaveGrab(image, "tile-grid");
    const qreal dpr = image.devicePixelRatio();
    // Books by title, then the shelf; the first book's cover is red, the seventh has none.
    auto covers = Named(grid, QStringLiteral("TileCover"));
    // The order of children in the view says nothing about their place on screen, so they are
    // sorted by row and then from the left. Tiles of one row share the same y. After this,
    // covers[0] is volume 1 and covers[6] is volume 7.
    std::sort(covers.begin(), covers.end(), [](QQuickItem* a, QQuickItem* b) {
        const auto pa = a->mapToScene({0, 0});
        const auto pb = b->mapToScene({0, 0});
        return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
    });
    ASSERT_EQ(covers.size(), 9);
    // Item positions are in window units and the grab is in device pixels, hence the ratio. A
    // centre at (100, 120) with ratio 2 gives the 20 x 20 patch that starts at (190, 230).
    auto centre = [&](QQuickItem* cover) {
        const QPointF p = cover->mapToScene({cover->width() / 2, cover->height() / 2});
        return QRect(QPoint(int(p.x() * dpr) - 10, int(p.y() * dpr) - 10), QSize(20, 20));
    };
    // The cover was written as (200, 40, 40). The bounds leave room for scaling and for whatever
    // is drawn over it, yet none of the other three cover colours passes both.
    const QColor first = MeanColour(image, centre(covers[0]));
    EXPECT_GT(first.red(), 150);
    EXPECT_LT(first.green(), 90);
    // The patch is moved 40 image pixels down from the centre. Its blue may be anything from 94 to
    // 212, that is 0x99 = 153 with less than 60 either way, so a few pixels of another colour do
    // not fail it.
    const QColor noThumbnail = MeanColour(image, centre(covers[6]) .translated(0, 40));
    // The book's own colour (#336699) with its letters.
    EXPECT_LT(std::abs(noThumbnail.blue() - 0x99), 60);
}

TEST_F(TileGrid, TheSelectionAndTheProgressAreDrawn)
{
    auto shelf = AddShelf(library.Shelf, QStringLiteral("Saga"));
    // Page 4 of 10 is a book in progress, the state in which a tile shows its progress bar.
    auto book = AddBook(shelf, QStringLiteral("Half read"), 4, 10);
    WriteThumbnail(book, QColor(30, 30, 30));
    Mvvm::ShelfViewModel vm(context);
    vm.Load(shelf, false);
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return vm.Items()->Count() == 1; }));
    auto window = ShowGrid(vm, {400, 400});
    ASSERT_TRUE(window);
    auto* grid = window->findChild<QQuickItem*>(QStringLiteral("Grid"));
    // This wait must come first: once the progress part is there the tile exists, and only then
    // does a missing TileSelection mean "not selected" and not "not built yet".
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return !Named(grid, QStringLiteral("TileProgress")).isEmpty(); }));
    EXPECT_TRUE(Named(grid, QStringLiteral("TileSelection")).isEmpty());
    vm.Tiles().constFirst()->SetIsSelected(true);
    // The selection changes on the view model while the tile is already shown, so this also proves
    // that the tile follows a later change.
    EXPECT_TRUE(VellixTest::SpinUntil([&] { return !Named(grid, QStringLiteral("TileSelection")).isEmpty(); }));
}

} // namespace
