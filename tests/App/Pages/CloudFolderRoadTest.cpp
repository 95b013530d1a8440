// Adding a cloud folder through the pages, against the loopback drives: signed in, the
// OneDrive button opens the picker, and the accepted folder is scanned into remote books;
// signed out, the browser sign-in comes back through a second start and the picker opens.
#include "AppWindow.h"
#include "Common/FolderPickerNavigationData.h"
#include "Common/NavigationParameters.h"
#include "Common/SignInRedirects.h"
#include "Common/SignInRedirectsBroker.h"
#include "Common/SingleInstance.h"
#include "Controls/MainPage.h"
#include "Model/Storage/Cloud/CloudSetup.h"
#include "Model/Storage/Cloud/SignInBroker.h"
#include "Model/Storage/ConnectorFactory.h"
#include "Model/Storage/OneDrive/OneDriveConnector.h"
#include "Mvvm/PickerEntryViewModel.h"
#include "Mvvm/RemoteFolderPickerViewModel.h"
#include "PagesFixture.h"
#include "Platform/MemoryCredentialVault.h"
#include "Platform/SecurityManager.h"
#include "common/FakeDrives.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <qcoro/qcoronetworkreply.h>

namespace PagesTest {

namespace Storage = Model::Storage;
using Mvvm::RemoteFolderPickerViewModel;

// Puts a fake drive, a credential vault in memory and a connector of its own in the process-wide
// places where the app looks for them. TearDown() empties those places again, so nothing of one
// test reaches the next.
class CloudFolderRoad : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PrepareLibrary({});
        // The drives and the vault are in place before the connector is created, so it works with
        // them from its first call.
        drives.UseForConnectors();
        Platform::SecurityManager::SetVault(vault);
        Storage::CloudSetup::Install();
        // Comics/ (Saga 1.cbz, Saga 2.cbz, notes.txt, Extras/Sketches.cbz), Photos/, loose.cbz
        comics = drives.AddFolder(drives.Root(), QStringLiteral("Comics"));
        drives.AddFile(comics, QStringLiteral("Saga 1.cbz"));
        drives.AddFile(comics, QStringLiteral("Saga 2.cbz"));
        drives.AddFile(comics, QStringLiteral("notes.txt"));
        // Nested inside Comics, so a scan of Comics finds its book just by going into subfolders.
        extras = drives.AddFolder(comics, QStringLiteral("Extras"));
        drives.AddFile(extras, QStringLiteral("Sketches.cbz"));
        drives.AddFolder(drives.Root(), QStringLiteral("Photos"));
        drives.AddFile(drives.Root(), QStringLiteral("loose.cbz"));
        connector = std::make_shared<Storage::OneDriveConnector>();
        // The test keeps the same connector that the factory hands out, so SignIn() and the login
        // checks act on the one the pages use.
        Storage::ConnectorFactory::SetConnector(Model::FolderType::OneDrive, connector);
    }
    void TearDown() override
    {
        // The second test's launcher captures locals of the test body by reference. They are gone
        // by now, so the broker must not stay registered.
        Storage::SignInBroker::Set(nullptr);
        Storage::ConnectorFactory::SetConnector(Model::FolderType::OneDrive, nullptr);
        Platform::SecurityManager::SetVault(nullptr);
        Common::SignInRedirects::Unregister(QStringLiteral("vellix.onedrive"));
    }

    void SignIn()
    {
        // A refresh token stored under the connector's own key stands for an earlier sign-in, so
        // loading the credentials logs in without a browser.
        vault->Values.insert(connector->CredentialKey(), drives.IssueRefreshToken());
        VellixTest::Await(connector->LoadCredentials());
        ASSERT_TRUE(connector->IsLoggedIn());
    }

    // The picker layer over the window, once it lists something.
    static QQuickItem* WaitForPicker(AppWindow& app)
    {
        QQuickItem* picker = app.WaitFor(QStringLiteral("PickerPopup"));
        // The result of this wait is not checked: the picker is returned even if its listing did
        // not arrive in time. An empty root would use up the whole wait, as at least one row is
        // asked for.
        if (picker)
            VellixTest::SpinUntil([&] { return !Picker(picker)->IsLoading() && Picker(picker)->Items()->rowCount() > 0; });
        return picker;
    }
    static RemoteFolderPickerViewModel* Picker(QQuickItem* picker)
    {
        // Null for a null picker, and also when the property holds an object of another type.
        return picker ? qobject_cast<RemoteFolderPickerViewModel*>(picker->property("viewModel").value<QObject*>())
                      : nullptr;
    }
    // Clicks a folder row of the picker and waits for its listing.
    static void OpenFolder(AppWindow& app, QQuickItem* picker, const QString& name)
    {
        QQuickItem* row = nullptr;
        ASSERT_TRUE(VellixTest::SpinUntil(
            [&] { return (row = AppWindow::FindIn(picker, QStringLiteral("PickerEntry_") + name)) != nullptr; }));
        // A row can be found before the layout has given it a width, and a click on its centre
        // would then land on its edge.
        ASSERT_TRUE(VellixTest::SpinUntil([&] { return row->width() > 0; }));
        app.Click(row);
        // The name shows that the picker has moved and IsLoading() that its listing is complete.
        // Opening a folder with the same name as the current one would defeat the first check.
        ASSERT_TRUE(VellixTest::SpinUntil([&] {
            return Picker(picker)->CurrentFolderName() == name && !Picker(picker)->IsLoading();
        }));
    }
    // Looks for people: grabs of the window into $VELLIX_CLOUD_SHOTS, at the size of
    // $VELLIX_CLOUD_SHOTS_SIZE ("480x800").
    static QSize ShotSize()
    {
        // "480x800" splits into two numbers. An unset variable or one with another number of parts
        // gives the default of 1280 by 800.
        const QStringList parts = qEnvironmentVariable("VELLIX_CLOUD_SHOTS_SIZE").split(QLatin1Char('x'));
        return parts.size() == 2 ? QSize(parts[0].toInt(), parts[1].toInt()) : QSize(1280, 800);
    }
    static void Shot(AppWindow& app, const QString& name)
    {
        if (!qEnvironmentVariableIsSet("VELLIX_CLOUD_SHOTS"))
            return;
        // Runs the event loop for 300 ms so that the page can settle before the grab. Ordinary
        // runs return above and lose no time here.
        VellixTest::SpinUntil([] { return false; }, std::chrono::milliseconds(300));
        app.window->grabWindow().save(qEnvironmentVariable("VELLIX_CLOUD_SHOTS") + QLatin1Char('/') + name + ".png");
    }
    static QStringList Names(const std::vector<Model::BookPtr>& books)
    {
        QStringList names;
        for (const auto& book : books)
            names << book->FriendlyName;
        // Sorted, so that comparisons do not depend on the order in which the scan found the
        // books.
        names.sort();
        return names;
    }

    // Members are destroyed in reverse order, so the drives declared first outlive the fixture's
    // vault and connector pointers.
    VellixTest::FakeDrives drives;
    std::shared_ptr<Platform::MemoryCredentialVault> vault = std::make_shared<Platform::MemoryCredentialVault>();
    std::shared_ptr<Storage::OneDriveConnector> connector;
    // Handles of nodes in the fake drives. The id that the app sees is read through drives.Node().
    int comics = 0;
    int extras = 0;
};

TEST_F(CloudFolderRoad, APickedOneDriveFolderIsAddedAndScannedIntoRemoteBooks)
{
    // Signed in before the window exists, so the button leads straight to the picker without a
    // sign-in.
    SignIn();
    AppWindow app(ShotSize());
    ASSERT_TRUE(app.window);
    app.Launch();
    UserDouble user;
    app.Frame()->Navigate(Common::PageNames::ManageContent);
    Shot(app, QStringLiteral("1-content"));
    app.Click(app.WaitFor(QStringLiteral("AddOneDriveFolderButton")));

    QQuickItem* picker = WaitForPicker(app);
    // The grab comes before the assertion, which would end the test without leaving a picture of
    // the window.
    if (!picker)
        app.SaveGrab(QStringLiteral("CloudRoad-picker"));
    Shot(app, QStringLiteral("2-picker-root"));
    ASSERT_TRUE(picker);
    RemoteFolderPickerViewModel* vm = Picker(picker);
    ASSERT_TRUE(vm);
    QStringList listed;
    for (int i = 0; i < vm->Items()->rowCount(); ++i)
        listed << vm->Items()->At(i)->Name();
    // Folders come before files, and the order is part of the check.
    EXPECT_EQ(listed, (QStringList{"Comics", "Photos", "loose.cbz"}));
    // The root itself cannot be accepted; the button becomes enabled once a folder is open.
    EXPECT_FALSE(AppWindow::FindIn(picker, QStringLiteral("AcceptButton"))->isEnabled());

    OpenFolder(app, picker, QStringLiteral("Comics"));
    QQuickItem* accept = AppWindow::FindIn(picker, QStringLiteral("AcceptButton"));
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return accept->isEnabled(); }));
    // This detour is just for the grabs. It has to end in Comics again, because the accept button
    // adds the folder that is open: Extras would bring one book instead of three.
    if (qEnvironmentVariableIsSet("VELLIX_CLOUD_SHOTS")) {
        OpenFolder(app, picker, QStringLiteral("Extras"));
        Shot(app, QStringLiteral("3-picker-deep"));
        Picker(picker)->GoBack();
        ASSERT_TRUE(VellixTest::SpinUntil([&] { return Picker(picker)->CurrentFolderName() == "Comics" && !Picker(picker)->IsLoading(); }));
        Shot(app, QStringLiteral("4-picker-comics"));
    }
    app.Click(accept);

    // The picker closes, the folder is scanned, and the root shelf shows it.
    const bool added = VellixTest::SpinUntil(
        [&] {
            // The page and the count are both needed, since the shelf can be shown while the scan
            // is still running. The three are Saga 1, Saga 2 and Sketches; notes.txt is no book
            // and loose.cbz lies outside the folder.
            return app.Frame()->CurrentSourcePageType() == Common::PageNames::Shelf
                && Model::Library::Instance().GetAllBooks().size() == 3;
        },
        std::chrono::seconds(20));
    if (!added)
        app.SaveGrab(QStringLiteral("CloudRoad-added"));
    ASSERT_TRUE(added);
    EXPECT_FALSE(app.Find(QStringLiteral("PickerPopup")));
    EXPECT_TRUE(user.dialogs.isEmpty()) << user.dialogs.join(", ").toStdString();
    const auto& folders = Model::Library::Instance().Folders;
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_EQ(folders.front()->FolderType, Model::FolderType::OneDrive);
    // For a cloud folder the full path holds the drive's id of the folder, and the readable name
    // is kept in FriendlyPath.
    EXPECT_EQ(folders.front()->FullPath, drives.Node(comics).Id);
    EXPECT_EQ(folders.front()->FriendlyPath, QStringLiteral("Comics"));
    const auto books = Model::Library::Instance().GetAllBooks();
    EXPECT_EQ(Names(books), (QStringList{"Saga 1", "Saga 2", "Sketches"}));
    for (const auto& book : books) {
        EXPECT_EQ(book->FolderType, Model::FolderType::OneDrive) << book->FriendlyName.toStdString();
        // Listed, not copied: nothing is downloaded by the scan.
        EXPECT_FALSE(book->IsDownloaded) << book->FriendlyName.toStdString();
        EXPECT_FALSE(QFileInfo::exists(book->FullPath)) << book->FullPath.toStdString();
    }
    Shot(app, QStringLiteral("5-shelf"));
    if (qEnvironmentVariableIsSet("VELLIX_CLOUD_SHOTS")) {
        app.Frame()->Navigate(Common::PageNames::ManageContent);
        Shot(app, QStringLiteral("6-content-with-folder"));
    }
}

TEST_F(CloudFolderRoad, SignedOutTheRedirectReopensThePickerAndBackWalksUpItFirst)
{
    AppWindow app;
    ASSERT_TRUE(app.window);
    app.Launch(true);
    UserDouble user;
    // The running instance, and a browser that follows the sign-in page to the service's
    // redirect, which the desktop hands to a second start of the program.
    const QString meeting = VellixTest::DataRoot() + QStringLiteral("/signin-road");
    QDir().mkpath(meeting);
    QFile::setPermissions(meeting, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Stands for the program already running: what it receives goes to the app as a forwarded
    // activation. The second instance is created by the launcher below, in the same process and on
    // the same folder.
    Common::SingleInstance running(meeting);
    ASSERT_TRUE(running.Listen());
    QObject::connect(&running, &Common::SingleInstance::ActivationReceived, app.app.get(), &App::App::OnForwarded);
    QNetworkAccessManager browser;
    QList<QUrl> opened;
    auto launcher = [&](QUrl url) -> QCoro::Task<bool> {
        opened << url;
        QNetworkRequest request(url);
        // With the manual policy the redirect is not followed, so its target can be read from the
        // Location header and passed on as a command line argument.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        std::unique_ptr<QNetworkReply> reply(browser.get(request));
        co_await reply.get();
        // This instance and the arguments live in the coroutine's frame until the forwarding
        // awaited below has finished.
        Common::SingleInstance second(meeting);
        const QStringList arguments{QString::fromUtf8(reply->rawHeader("Location"))};
        auto forward = second.ForwardToRunning(arguments, QStringLiteral("/"));
        co_return co_await std::move(forward);
    };
    // Registered before the button is clicked, as the click is what starts the sign-in.
    Storage::SignInBroker::Set(std::make_shared<Common::SignInRedirectsBroker>(launcher));

    app.Frame()->Navigate(Common::PageNames::ManageContent);
    app.Click(app.WaitFor(QStringLiteral("AddOneDriveFolderButton")));
    QQuickItem* picker = WaitForPicker(app);
    if (!picker)
        app.SaveGrab(QStringLiteral("CloudRoad-signin"));
    ASSERT_TRUE(picker);
    // One page was opened for the whole sign-in, and the picker came up without a second click on
    // the button.
    EXPECT_EQ(opened.size(), 1);
    EXPECT_TRUE(connector->IsLoggedIn());
    EXPECT_TRUE(user.dialogs.isEmpty()) << user.dialogs.join(", ").toStdString();
    EXPECT_EQ(app.Frame()->CurrentSourcePageType(), Common::PageNames::ManageContent);
    RemoteFolderPickerViewModel* vm = Picker(picker);
    EXPECT_EQ(vm->FolderType(), int(Model::FolderType::OneDrive));

    // The shell's back (Escape, the mouse's back button) goes up the picker's way down one
    // folder at a time, then closes it, and only then leaves the page.
    OpenFolder(app, picker, QStringLiteral("Comics"));
    OpenFolder(app, picker, QStringLiteral("Extras"));
    QTest::keyClick(app.window, Qt::Key_Escape);
    // Waiting for the id of Comics shows that Escape went up one level from Extras and not
    // straight to the root.
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return vm->CurrentPath == drives.Node(comics).Id && !vm->IsLoading(); }));
    EXPECT_EQ(vm->CurrentFolderName(), QStringLiteral("Comics"));
    EXPECT_TRUE(app.Find(QStringLiteral("PickerPopup")));
    app.Click(AppWindow::FindIn(picker, QStringLiteral("Overlay")), Qt::BackButton);
    // The picker's root has an empty path.
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return vm->CurrentPath.isEmpty() && !vm->IsLoading(); }));
    EXPECT_TRUE(app.Find(QStringLiteral("PickerPopup")));
    // Through the main page's own back request, as the title bar's button asks.
    ASSERT_TRUE(app.app->Code()->GetMainPage()->OnBackRequested());
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return !app.Find(QStringLiteral("PickerPopup")); }));
    EXPECT_EQ(app.Frame()->CurrentSourcePageType(), Common::PageNames::ManageContent);
    // Closing the picker without accepting adds no folder, although Comics was opened on the way.
    EXPECT_TRUE(Model::Library::Instance().Folders.empty());
    // The picker has let go of the back request.
    EXPECT_FALSE(app.app->Code()->GetMainPage()->BackRequestedOverride.HasHandlers());

    // Coming back to the page later does not start the add again.
    app.Frame()->Navigate(Common::PageNames::Settings);
    app.Frame()->GoBack();
    ASSERT_TRUE(VellixTest::SpinUntil(
        [&] { return app.Frame()->CurrentSourcePageType() == Common::PageNames::ManageContent; }));
    // A fixed wait gives an add that wrongly started again the time to show its picker. The count
    // of opened pages below would reveal a repeated sign-in.
    VellixTest::SpinUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_FALSE(app.Find(QStringLiteral("PickerPopup")));
    EXPECT_EQ(opened.size(), 1);
}

} // namespace PagesTest
