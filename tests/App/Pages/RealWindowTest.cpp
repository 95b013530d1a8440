// The main road in a real window, as a user runs it: `xvfb-run` with the xcb platform
// (scripts/test.d/xvfb). Skipped on the offscreen platform of the ordinary run.
#include "AppWindow.h"
#include "Common/FolderPickerNavigationData.h"
#include "Common/NavigationParameters.h"
#include "Common/ThumbnailSource.h"
#include "Controls/ShelfPage.h"
#include "Mvvm/LibraryItemViewModel.h"
#include "PagesFixture.h"

#include <QGuiApplication>

namespace PagesTest {

namespace {

// Searches the visual children depth first and returns the first visible tile whose view model has
// this title, or null. It does not look inside a visible tile that fails to match. A null item
// gives null, so callers can pass the current page even while no shelf is shown.
QQuickItem* TileNamed(QQuickItem* item, const QString& title)
{
    if (!item)
        return nullptr;
    for (QQuickItem* child : item->childItems()) {
        if (child->objectName() == QLatin1String("LibraryTile") && child->isVisible()) {
            auto* vm = qvariant_cast<Mvvm::LibraryItemViewModel*>(child->property("vm"));
            // The cast gives null when the property does not hold such a view model, and that tile
            // is passed over.
            if (vm && vm->Title() == title)
                return child;
        } else if (QQuickItem* found = TileNamed(child, title)) {
            return found;
        }
    }
    return nullptr;
}

// Grabs go to VELLIX_SCREENSHOTS when it is set (to look at the pages).
void Shot(const AppWindow& app, const QString& name)
{
    const QString folder = qEnvironmentVariable("VELLIX_SCREENSHOTS");
    if (!folder.isEmpty() && app.window)
        app.window->grabWindow().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace

// The parameter is the window width in pixels.
class RealWindow : public ::testing::TestWithParam<int>
{
};

TEST_P(RealWindow, CoversThenAShelfThenABook)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "runs in a real window (xvfb-run with QT_QPA_PLATFORM=xcb)";
    const int width = GetParam();
    // Seven books give five tiles at the root: the folders Saga and Tales, and the single books
    // Alpha, Beta and Gamma.
    PrepareLibrary({QStringLiteral("Saga/Saga 1.cbz"), QStringLiteral("Saga/Saga 2.cbz"), QStringLiteral("Saga/Saga 3.cbz"),
                    QStringLiteral("Tales/Tale 1.cbz"), QStringLiteral("Alpha.cbz"), QStringLiteral("Beta.cbz"),
                    QStringLiteral("Gamma.cbz")});
    AppWindow app({width, 800});
    ASSERT_TRUE(app.window);
    app.Launch();
    // Looked up afresh on each use, because navigation replaces the content. The result is null
    // while the frame shows another kind of page.
    auto page = [&] { return qobject_cast<Controls::ShelfPage*>(app.Frame()->Content()); };

    // The covers: every tile of the root shelf shows its thumbnail.
    const bool covers = VellixTest::SpinUntil([&] {
        // The tile count is checked first, since a shelf still being filled could have all its few
        // covers ready and pass too early.
        auto* shelf = page();
        if (!shelf || shelf->AllTiles().size() != 5)
            return false;
        for (auto* tile : shelf->AllTiles())
            if (!tile->HasThumbnail() || tile->Image().isEmpty())
                return false;
        return true;
    }, std::chrono::seconds(30));
    // Taken before the result is checked, so there is a picture of a failed run as well.
    Shot(app, QStringLiteral("shelf-root-%1").arg(width));
    if (!covers) {
        app.SaveGrab(QStringLiteral("RealWindow-covers"));
        // The flag, the image address and the file on disk are reported side by side, which shows
        // at which step a missing cover got stuck.
        for (auto* tile : page()->AllTiles())
            ADD_FAILURE() << tile->Title().toStdString() << " has " << tile->HasThumbnail() << " image "
                          << tile->Image().toString().toStdString() << " file "
                          << QFile::exists(Common::ThumbnailSource::FilePath(tile->WantedThumbnailId(),
                                                                             Common::ThumbnailSource::ThumbnailSize::Small));
    }
    ASSERT_TRUE(covers);

    QQuickItem* saga = TileNamed(page(), QStringLiteral("Saga"));
    ASSERT_TRUE(saga);
    app.Click(saga);
    // Title and count are both needed: the title tells the new shelf from the root one, and the
    // count shows that its three books have arrived.
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return page() && page()->ShelfTitle() == QStringLiteral("Saga")
                                                   && page()->AllTiles().size() == 3; }));
    QQuickItem* book = nullptr;
    // The view model's tiles can be there before their visual items, so this waits again and keeps
    // the item for the presses below.
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return (book = TileNamed(page(), QStringLiteral("Saga 2"))) != nullptr; }));
    QTest::qWait(300);
    Shot(app, QStringLiteral("shelf-saga-%1").arg(width));

    // Selection mode in the real window, for the look of the command bar.
    app.LongPress(book);
    QTest::qWait(300);
    Shot(app, QStringLiteral("shelf-selection-%1").arg(width));
    // Selection mode has to be left here, because the next click is meant to open the book.
    QTest::keyClick(app.window, Qt::Key_Escape);
    ASSERT_FALSE(page()->IsSelectionMode());

    app.Click(book);
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return app.Frame()->CurrentSourcePageType() == Common::PageNames::Read; }));
    // The navigation parameter carries the opened book, which shows that the click reached the
    // tile it was aimed at.
    const auto opened = Common::BookParameter(app.Frame()->CurrentParameter());
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->FriendlyName, QStringLiteral("Saga 2"));
    QTest::qWait(300);
    Shot(app, QStringLiteral("read-%1").arg(width));

    // From here on the pages are visited for their pictures and nothing more is checked, so fixed
    // waits give them time to fill.
    app.Frame()->Navigate(Common::PageNames::Search,
                          QVariant::fromValue(Common::SearchParameters{QStringLiteral("a"), {}}));
    QTest::qWait(1200);
    Shot(app, QStringLiteral("search-%1").arg(width));
    app.Frame()->Navigate(Common::PageNames::ManageContent);
    QTest::qWait(800);
    Shot(app, QStringLiteral("manage-%1").arg(width));
}

// Runs the whole path once per width. The width is part of the picture names, as in
// shelf-root-1280 and shelf-root-640, so the runs do not overwrite each other.
INSTANTIATE_TEST_SUITE_P(Widths, RealWindow, ::testing::Values(1280, 640));

} // namespace PagesTest
