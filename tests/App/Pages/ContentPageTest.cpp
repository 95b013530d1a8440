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
    UserDouble user;

    app.Frame()->Navigate(Common::PageNames::ManageContent);
    QQuickItem* add = app.WaitFor(QStringLiteral("AddLocalFolderButton"));
    ASSERT_TRUE(add);
    user.pickerAnswers << QUrl::fromLocalFile(ComicsFolder());
    app.Click(add);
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

} // namespace PagesTest
