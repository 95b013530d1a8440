/*
 * Runs the add, remove and open flows of the content view model against the real library, with a
 * bare frame in place of a window and UserDouble in place of the user. Answers are queued first,
 * then a button method is started and the event loop spun until the flow reports its end. The
 * tests then compare the dialogs shown, the picker kinds asked for, the library's folders and the
 * frame's current page. Cloud drives are fakes registered with the connector factory. Library and
 * settings are singletons, so they are reset before each test.
 */
#include "Common/FolderPickerNavigationData.h"
#include "Common/NavigationParameters.h"
#include "Controls/Frame.h"
#include "Model/CloudDoubles.h"
#include "Model/Storage/ConnectorFactory.h"
#include "Model/Storage/LocalFolder.h"
#include "Mvvm/LibraryViewModel.h"
#include "Mvvm/ManageContentViewModel.h"
#include "PagesFixture.h"

#include <qcoro/qcorosignal.h>

namespace PagesTest {

using Mvvm::ManageContentViewModel;

class ManageContentTest : public LibraryFixture
{
protected:
    void SetUp() override
    {
        // Goes first, so the view model is built after the library singletons have been reset.
        LibraryFixture::SetUp();
        // The first argument, the library view model, is null here. The refresh indicator test at
        // the end builds its own view model with one.
        viewModel = std::make_unique<ManageContentViewModel>(nullptr, Common::DialogService::Instance(),
                                                             Common::PickerService::Instance(), &frame);
        viewModel->OutcomeDelayMs = 0;
    }

    // Runs one button's flow to its end.
    void Run(const std::function<void()>& click)
    {
        bool finished = false;
        // Connected before the click, since a flow that ends at once would otherwise signal before
        // anyone listens.
        auto connection = QObject::connect(viewModel.get(), &ManageContentViewModel::FlowFinished,
                                           [&finished] { finished = true; });
        click();
        EXPECT_TRUE(VellixTest::SpinUntil([&] { return finished; }, std::chrono::seconds(20)));
        // The handler writes to a local variable by reference, so the connection must not outlive
        // this call. A later flow on the same view model would write to a dead variable.
        QObject::disconnect(connection);
    }

    // Declared before the view model, which is given its address, so it is destroyed after it.
    Controls::Frame frame;
    std::unique_ptr<ManageContentViewModel> viewModel;
    // Constructed with the fixture, so it is already listening when SetUp and the test body run.
    UserDouble user;
};

TEST_F(ManageContentTest, AddingAFolderFillsTheLibraryAndShowsTheRootShelf)
{
    MakeFiles(BooksPath(), {"Saga/Saga 1.cbz", "Saga/Saga 2.cbz", "One shot.cbz"});
    user.pickerAnswers << QUrl::fromLocalFile(BooksPath());
    Run([&] { viewModel->AddLocalFolderBtn_Click(); });

    // Comparing the whole list checks both that one picker was opened and that it asked for a
    // folder.
    EXPECT_EQ(user.pickerRequests, QList<int>{Common::PickerService::FolderRequest});
    EXPECT_TRUE(user.dialogs.isEmpty()) << user.dialogs.join(", ").toStdString();
    ASSERT_EQ(Model::Library::Instance().Folders.size(), 1u);
    EXPECT_EQ(Model::Library::Instance().GetAllBooks().size(), 3u);
    EXPECT_EQ(frame.CurrentSourcePageType(), Common::PageNames::Shelf);
    // The root shelf is the shelf page without a parameter.
    EXPECT_FALSE(frame.CurrentParameter().isValid());

    // The same folder (or one inside it) again: the already-present dialog, then the shelf.
    frame.Navigate(Common::PageNames::ManageContent);
    // Saga lies inside the folder added above. That counts as already present, so the library
    // keeps its one folder.
    user.pickerAnswers << QUrl::fromLocalFile(BooksPath() + "/Saga");
    Run([&] { viewModel->AddLocalFolderBtn_Click(); });
    EXPECT_EQ(user.dialogs, QStringList{Common::Strings::Get("Library_FolderAlreadyExistsTitle")});
    EXPECT_EQ(Model::Library::Instance().Folders.size(), 1u);
    EXPECT_EQ(frame.CurrentSourcePageType(), Common::PageNames::Shelf);
}

TEST_F(ManageContentTest, CancelledOrPathlessPicksAddNothingAndStayOnThePage)
{
    frame.Navigate(Common::PageNames::ManageContent);
    user.pickerAnswers << QUrl(); // cancelled
    Run([&] { viewModel->AddLocalFolderBtn_Click(); });
    EXPECT_TRUE(user.dialogs.isEmpty());

    // This is a real pick, but it has no local path. Unlike a cancelled pick, it is answered with
    // a dialog.
    user.pickerAnswers << QUrl(QStringLiteral("smb://server/comics"));
    Run([&] { viewModel->AddLocalFolderBtn_Click(); });
    EXPECT_EQ(user.dialogs, QStringList{Common::Strings::Get("Library_UnableToAddFolder")});
    EXPECT_TRUE(Model::Library::Instance().Folders.empty());
    EXPECT_EQ(frame.CurrentSourcePageType(), Common::PageNames::ManageContent);
    // The name is the path segment after /home, here "ada". A path outside /home gives "..."
    // instead.
    EXPECT_EQ(ManageContentViewModel::UserNameFromDataPath("/home/ada/.local/share/Vellix"), "ada");
    EXPECT_EQ(ManageContentViewModel::UserNameFromDataPath("/var/lib/vellix"), "...");
}

TEST_F(ManageContentTest, OnePressStartsOneFlow)
{
    // A click and a tap of the same press, or a double click, while the picker is open.
    user.pickerAnswers << QUrl();
    bool finished = false;
    QObject::connect(viewModel.get(), &ManageContentViewModel::FlowFinished, [&finished] { finished = true; });
    // Called directly, because Run would wait for the first flow to end. The picker's answer comes
    // from a timer, so the first flow is still open when the next two calls arrive, and both are
    // dropped, even the one for another kind of folder.
    viewModel->AddLocalFolderBtn_Click();
    viewModel->AddLocalFolderBtn_Click();
    viewModel->AddDropboxFolderBtn_Click();
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return finished; }));
    EXPECT_EQ(user.pickerRequests.size(), 1);
    EXPECT_TRUE(user.dialogs.isEmpty());
    EXPECT_FALSE(viewModel->IsBusy());
}

// A drive that is signed out (Connect starts the browser sign-in), or cannot be reached.
class SigningInDrive : public VellixTest::FakeConnector
{
public:
    explicit SigningInDrive(Model::FolderType type) : FakeConnector(type) {}
    // False stands for signed out. With Fail set, the exception is kept in the task and thrown
    // again where the caller awaits it, so both outcomes reach the view model through the same
    // await.
    QCoro::Task<bool> Connect() override
    {
        ++Connects;
        if (Fail)
            throw std::runtime_error("no route to host");
        co_return false;
    }
    // Raised before the throw, so failed attempts count too.
    int Connects = 0;
    bool Fail = false;
};

TEST_F(ManageContentTest, CloudButtonsSignInFirstAndShowAFailureToConnect)
{
    struct Case
    {
        // A pointer to the button method lets the same steps run for all three drives.
        void (ManageContentViewModel::*click)();
        Model::FolderType type;
    };
    const Case cases[] = {{&ManageContentViewModel::AddOnedriveFolderBtn_Click, Model::FolderType::OneDrive},
                          {&ManageContentViewModel::AddDropboxFolderBtn_Click, Model::FolderType::Dropbox},
                          {&ManageContentViewModel::AddGoogleDriveFolderBtn_Click, Model::FolderType::GoogleDrive}};
    frame.Navigate(Common::PageNames::ManageContent);
    for (const Case& c : cases) {
        auto drive = std::make_shared<SigningInDrive>(c.type);
        // Registered before the click, so the flow finds this drive. The test keeps its own
        // pointer to read the counters afterwards.
        Model::Storage::ConnectorFactory::SetConnector(c.type, drive);
        user.dialogs.clear();
        // Signed out: the browser sign-in started; nothing else is shown and the page stays.
        Run([&] { (viewModel.get()->*c.click)(); });
        EXPECT_EQ(drive->Connects, 1);
        EXPECT_TRUE(user.dialogs.isEmpty()) << user.dialogs.join(", ").toStdString();
        // Connect above adds nothing to Calls, so an empty list means that no other recorded call
        // was made on a drive that is signed out.
        EXPECT_TRUE(drive->Calls.isEmpty()) << drive->Calls.join(", ").toStdString();
        EXPECT_FALSE(viewModel->IsBusy());
        // Unreachable: the connection-failed dialog, once.
        drive->Fail = true;
        // The same drive is used again and the dialog list is still empty from the first run, so
        // the next check sees just what this failure shows.
        Run([&] { (viewModel.get()->*c.click)(); });
        EXPECT_EQ(user.dialogs, QStringList{Common::Strings::Get("ManageContent_RemoteFolderFailedConnectionTitle")});
        EXPECT_EQ(frame.CurrentSourcePageType(), Common::PageNames::ManageContent);
        // Sets the connector of this type to null, so the fake does not stay registered for later
        // tests.
        Model::Storage::ConnectorFactory::SetConnector(c.type, nullptr);
    }
    EXPECT_TRUE(user.pickerRequests.isEmpty());
    EXPECT_TRUE(Model::Library::Instance().Folders.empty());
}

TEST_F(ManageContentTest, AnAcceptedFolderMustBeACloudFolder)
{
    frame.Navigate(Common::PageNames::ManageContent);
    // Awaited directly rather than through Run. A null folder and a local folder are refused in
    // the same way, with one dialog each.
    VellixTest::Await(viewModel->AddRemoteFolder(nullptr));
    VellixTest::Await(viewModel->AddRemoteFolder(std::make_shared<Model::Storage::LocalFolder>(BooksPath())));
    // Builds a list holding the same title twice, one for each refused folder.
    EXPECT_EQ(user.dialogs, QStringList(2, Common::Strings::Get("Library_CantAddFolderTitle")));
    EXPECT_TRUE(Model::Library::Instance().Folders.empty());
    EXPECT_EQ(frame.CurrentSourcePageType(), Common::PageNames::ManageContent);
}

TEST_F(ManageContentTest, ArrivingWithALocalPickingRequestOpensThePickerAtOnce)
{
    user.pickerAnswers << QUrl();
    // No button is pressed here: the navigation parameter alone starts the flow, and the queued
    // empty answer cancels the picker so that it can end.
    Run([&] {
        viewModel->OnNavigatedTo(QVariant::fromValue(Common::FolderPickerNavigationData{}));
    });
    EXPECT_EQ(user.pickerRequests.size(), 1);
    viewModel->OnNavigatedTo(QVariant::fromValue(QStringLiteral("something else")));
    viewModel->OnNavigatedTo({});
    // Gives a wrongly started flow the chance to send its request before the count is checked
    // again.
    QCoreApplication::processEvents();
    EXPECT_EQ(user.pickerRequests.size(), 1);
}

TEST_F(ManageContentTest, RemovingAFolderAsksFirst)
{
    MakeFiles(BooksPath(), {"A.cbz"});
    user.pickerAnswers << QUrl::fromLocalFile(BooksPath());
    Run([&] { viewModel->AddLocalFolderBtn_Click(); });
    ASSERT_EQ(Model::Library::Instance().Folders.size(), 1u);
    // Copied now, because the folder object may be gone once the removal has run.
    const QUuid id = Model::Library::Instance().Folders.front()->Id;

    user.dialogAnswers << "1"; // No
    // Answering No must still end the flow, or Run would time out, and it must leave the folder in
    // place.
    Run([&] { viewModel->RemoveFolderById(id); });
    EXPECT_EQ(Model::Library::Instance().Folders.size(), 1u);
    EXPECT_EQ(user.dialogs, QStringList{Common::Strings::Get("Library_ConfirmRemoveFolderTitle")});

    user.dialogAnswers << "0"; // Yes
    Run([&] { viewModel->RemoveFolderById(id); });
    EXPECT_TRUE(Model::Library::Instance().Folders.empty());
    // The folder's books leave the library together with it.
    EXPECT_TRUE(Model::Library::Instance().GetAllBooks().empty());
    EXPECT_EQ(user.dialogs.size(), 2);
}

TEST_F(ManageContentTest, OpeningAFileShowsItInTheReadingPageOrSaysItCannot)
{
    MakeFiles(BooksPath(), {"Lone.cbz", "notes.txt"});
    user.pickerAnswers << QUrl::fromLocalFile(BooksPath() + "/Lone.cbz");
    // A static function that needs no view model, so it sends no FlowFinished. The test awaits its
    // task instead of using Run.
    VellixTest::Await(ManageContentViewModel::OpenFile(&frame, Common::DialogService::Instance(),
                                                       Common::PickerService::Instance()));
    EXPECT_EQ(user.pickerRequests, QList<int>{Common::PickerService::FileRequest});
    EXPECT_EQ(frame.CurrentSourcePageType(), Common::PageNames::Read);
    const auto book = Common::BookParameter(frame.CurrentParameter());
    ASSERT_TRUE(book);
    // No folder was added in this test, so the opened file belongs to no library folder.
    EXPECT_TRUE(book->IsIsolatedFile());
    EXPECT_TRUE(user.dialogs.isEmpty());

    // The first file exists but is not a book, and the second was never created. Both end in the
    // same dialog.
    for (const QString& bad : {QStringLiteral("notes.txt"), QStringLiteral("missing.cbz")}) {
        user.dialogs.clear();
        user.pickerAnswers << QUrl::fromLocalFile(BooksPath() + "/" + bad);
        VellixTest::Await(ManageContentViewModel::OpenFile(&frame, Common::DialogService::Instance(),
                                                           Common::PickerService::Instance()));
        EXPECT_EQ(user.dialogs, QStringList{Common::Strings::Get("Library_CantOpenFileTitle")}) << bad.toStdString();
    }
    // Cancelling does nothing.
    user.dialogs.clear();
    user.pickerAnswers << QUrl();
    VellixTest::Await(ManageContentViewModel::OpenFile(&frame, Common::DialogService::Instance(),
                                                       Common::PickerService::Instance()));
    EXPECT_TRUE(user.dialogs.isEmpty());
}

} // namespace PagesTest

namespace PagesTest {

// With the library view model: a failed add of any kind ends its refresh indicator.
TEST_F(ManageContentTest, EveryFailedAddClearsTheRefreshIndicator)
{
    // Shared by the process and reset by the fixture, so the flag set below does not carry over
    // into the next test.
    auto* library = Mvvm::LibraryViewModel::Instance();
    ManageContentViewModel withLibrary(library, Common::DialogService::Instance(), Common::PickerService::Instance(),
                                       &frame);
    withLibrary.OutcomeDelayMs = 0;
    // A refresh indicator left on, and an add that fails before the library starts anything.
    library->SetIsRefreshing(true);
    // A null folder is refused before any scan could switch the indicator on and off by itself, so
    // the clearing has to come from the view model.
    VellixTest::Await(withLibrary.TryAddFolder(nullptr));
    EXPECT_FALSE(library->IsRefreshing());
    EXPECT_EQ(user.dialogs, QStringList{Common::Strings::Get("Library_CantAddFolderTitle")});
    // This way of adding goes on to the shelf even after a failure, whereas AddRemoteFolder stays
    // on its page when given null.
    EXPECT_EQ(frame.CurrentSourcePageType(), Common::PageNames::Shelf);
}

} // namespace PagesTest
