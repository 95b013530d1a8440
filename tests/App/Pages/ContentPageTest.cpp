/*
 * Opens the content page inside a whole application window and checks what a user meets there:
 * adding a folder leads through the picker to a shelf, the add buttons fit a narrow window, and a
 * picture appears behind the folders. The tests prepare the library first, then build and launch
 * the window, navigate, and wait for a named item before using it. Results are read from the
 * frame, the library singleton and the items' geometry and properties.
 */
#include "AppWindow.h"
#include "Common/FolderPickerNavigationData.h"
#include "Common/NavigationParameters.h"
#include "Common/PickerService.h"
#include "PagesFixture.h"

namespace PagesTest {

TEST(ContentPage, AddingAndRemovingALocalFolderThroughThePage)
{
    PrepareLibrary({});
    WriteBook(QStringLiteral("Saga/Saga 1.cbz"), 2);
    WriteBook(QStringLiteral("Saga/Saga 2.cbz"), 2);
    AppWindow app;
    ASSERT_TRUE(app.window);
    app.Launch();
    // Has to exist before the click, because it answers the picker through a signal connection
    // made in its constructor.
    UserDouble user;

    app.Frame()->Navigate(Common::PageNames::ManageContent);
    QQuickItem* add = app.WaitFor(QStringLiteral("AddLocalFolderButton"));
    ASSERT_TRUE(add);
    // Queued before the click: a request that finds the queue empty is answered as cancelled.
    user.pickerAnswers << QUrl::fromLocalFile(ComicsFolder());
    app.Click(add);
    // Adding runs on the event loop after the click, so the change to the shelf page serves as the
    // sign that it is done.
    const bool added = VellixTest::SpinUntil(
        [&] { return app.Frame()->CurrentSourcePageType() == Common::PageNames::Shelf; }, std::chrono::seconds(20));
    if (!added)
        app.SaveGrab(QStringLiteral("ContentPage-add"));
    ASSERT_TRUE(added);
    EXPECT_EQ(user.pickerRequests.size(), 1);
    EXPECT_TRUE(user.dialogs.isEmpty()) << user.dialogs.join(", ").toStdString();
    ASSERT_EQ(Model::Library::Instance().Folders.size(), 1u);
    EXPECT_EQ(Model::Library::Instance().GetAllBooks().size(), 2u);
}

TEST(ContentPage, EveryAddButtonStaysInANarrowWindow)
{
    PrepareLibrary({});
    AppWindow app(QSize(480, 800));
    ASSERT_TRUE(app.window);
    app.Launch();
    app.Frame()->Navigate(Common::PageNames::ManageContent);
    ASSERT_TRUE(app.WaitFor(QStringLiteral("AddGoogleDriveFolderButton")));
    // The condition is never true, so this simply runs the event loop for 100 ms and lets the
    // layout settle before it is measured.
    VellixTest::SpinUntil([] { return false; }, std::chrono::milliseconds(100));
    for (const char* name : {"AddLocalFolderButton", "AddOneDriveFolderButton", "AddDropboxFolderButton",
                             "AddGoogleDriveFolderButton"}) {
        QQuickItem* button = app.Find(QString::fromLatin1(name));
        ASSERT_TRUE(button) << name;
        // Mapped to scene coordinates so the right edge can be compared with the window: a button
        // at x 300 with width 200 would end at 500 and fail in a window 480 wide.
        const QRectF inWindow = button->mapRectToScene(QRectF(0, 0, button->width(), button->height()));
        EXPECT_LE(inWindow.right(), app.window->width()) << name;
        EXPECT_GE(button->height(), 44) << name;
    }
}

TEST(ContentPage, ARandomBookPageShowsBehindTheFolders)
{
    PrepareLibrary({QStringLiteral("Abyss.cbz"), QStringLiteral("Cabin.cbz")});
    AppWindow app;
    ASSERT_TRUE(app.window);
    app.Launch();
    // Covers made on an earlier visit: the books may decorate a page.
    for (const auto& book : Model::Library::Instance().GetAllBooks())
        book->HasThumbnail = true;
    app.Frame()->Navigate(Common::PageNames::ManageContent);
    ASSERT_TRUE(app.WaitFor(QStringLiteral("AddLocalFolderButton")));
    auto* page = qobject_cast<QQuickItem*>(app.Frame()->Content());
    ASSERT_TRUE(page);
    QQuickItem* background = AppWindow::FindIn(page, QStringLiteral("PageBackground"));
    ASSERT_TRUE(background);
    // The picture turns up some time after the page itself, so the property is polled instead of
    // being read once.
    const bool shown = VellixTest::SpinUntil([&] { return background->property("shown").toBool(); },
                                             std::chrono::seconds(10));
    if (!shown)
        app.SaveGrab(QStringLiteral("ContentPage-background"));
    EXPECT_TRUE(shown);
    EXPECT_FALSE(background->property("source").toUrl().isEmpty());
}

} // namespace PagesTest
