/*
 * Tests the remote folder picker from its view model up to the QML page in a real window, and the
 * sign-in flow that leads to it. SlowDrive serves listings by path and can hold or fail requests,
 * so a test decides in which order replies arrive. PickerTest gives that drive a small folder tree
 * and records what the view model passes to its add and message callbacks. The window tests
 * register their fake drive with ConnectorFactory before opening the picker and reset it to null
 * at the end, because the registration is not tied to the test's lifetime.
 */
#include "Common/DialogService.h"
#include "Common/QmlEngineSetup.h"
#include "Common/Strings.h"
#include "Controls/RemoteFolderPicker.h"
#include "Model/CloudDoubles.h"
#include "Model/Storage/ConnectorFactory.h"
#include "Model/Storage/Dropbox/DropboxFolder.h"
#include "Model/Storage/OneDrive/OneDriveFolder.h"
#include "Mvvm/PickerEntryViewModel.h"
#include "Mvvm/RemoteFolderPickerViewModel.h"
#include "Framework/Utils/ThreadHelper.h"
#include "common/TestSupport.h"

#include <QAbstractItemModelTester>
#include <QQmlApplicationEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

using namespace Quillbeck::Vellix;
using App::Mvvm::PickerEntryViewModel;
using App::Mvvm::RemoteFolderPickerViewModel;
using Model::FolderType;
using Model::Storage::RemoteFolderData;
using Model::Storage::RemoteItemData;
using VellixTest::Await;

// In a static build this reference keeps the plugin linked in, and without it the import of Vellix
// in the page test would not resolve. It stays outside the anonymous namespace because it names a
// symbol defined elsewhere.
Q_IMPORT_QML_PLUGIN(VellixPlugin)

namespace {

RemoteItemData Item(const QString& name, bool folder, const QString& path = {})
{
    RemoteItemData item;
    item.Name = name;
    item.IsFolder = folder;
    // The default path differs from the name, as in "Marvel" and "id-Marvel", so a test can tell
    // which of the two was used. SetUp stores the child listings under the same ids.
    item.Path = path.isEmpty() ? QStringLiteral("id-") + name : path;
    return item;
}

// A drive whose listings answer when the test says so, or fail.
class SlowDrive : public VellixTest::FakeConnector
{
public:
    SlowDrive() : FakeConnector(FolderType::OneDrive) {}
    QCoro::Task<RemoteFolderData> GetFolderContent(QString path, QString name) override
    {
        Calls << "GetFolderContent:" + path;
        // The number is taken before the first suspension, so right after a call starts, Issued
        // holds that call's ticket.
        const int ticket = ++Issued;
        // Checks again every millisecond until its own ticket is released. FailAll also ends the
        // wait, so a held request fails instead of hanging.
        while (Hold && !Released.contains(ticket) && !FailAll)
            co_await Quillbeck::Framework::Utils::ThreadHelper::Sleep(1);
        if (FailAll)
            throw std::runtime_error("HTTP 503 from the drive");
        // A path without an entry gives an empty listing, not an error.
        RemoteFolderData data = Folders.value(path);
        // The root is requested without a name and gets the drive's name instead.
        data.CurrentFolderName = name.isEmpty() ? QStringLiteral("OneDrive") : name;
        co_return data;
    }
    QMap<QString, RemoteFolderData> Folders;
    int Issued = 0;
    bool Hold = false;
    // Tickets allowed to answer while Hold is set; without Hold they are not consulted.
    QSet<int> Released;
    bool FailAll = false;
};

class PickerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        App::Common::Strings::LoadTranslations();
        RemoteFolderData root;
        // Files and folders are mixed and out of order on purpose, so the order the tests expect
        // must come from the view model.
        root.Entries = {Item("zeta.cbz", false), Item("Marvel", true), Item("alpha.cbz", false), Item("DC", true)};
        drive->Folders.insert(QString(), root);
        RemoteFolderData marvel;
        marvel.Entries = {Item("Spider", true), Item("x.cbz", false)};
        drive->Folders.insert("id-Marvel", marvel);
        RemoteFolderData spider;
        spider.Entries = {Item("1.cbz", false)};
        drive->Folders.insert("id-Spider", spider);
    }

    std::unique_ptr<RemoteFolderPickerViewModel> Make()
    {
        // Both callbacks capture the fixture, so the view model must not outlive it.
        auto vm = std::make_unique<RemoteFolderPickerViewModel>(
            drive,
            [this](Model::Storage::BaseFolderPtr folder) -> QCoro::Task<void> {
                // The folder is recorded before the possible throw, so a failed add still leaves
                // an entry in the list.
                added.push_back(folder);
                if (failAdd)
                    throw std::runtime_error("already there");
                co_return;
            },
            [this](QString message) -> QCoro::Task<void> {
                shown << message;
                co_return;
            });
        return vm;
    }

    static QStringList Names(const RemoteFolderPickerViewModel& vm)
    {
        // Names are read in row order, so comparing the list checks the sorting as well as the
        // content.
        QStringList names;
        for (int i = 0; i < vm.Items()->rowCount(); ++i)
            names << vm.Items()->At(i)->Name();
        return names;
    }
    // Gives the first row with that name, or null when there is none. Tests look an entry up again
    // after each navigation, since the rows change with the folder.
    static PickerEntryViewModel* Entry(const RemoteFolderPickerViewModel& vm, const QString& name)
    {
        for (int i = 0; i < vm.Items()->rowCount(); ++i)
            if (vm.Items()->At(i)->Name() == name)
                return vm.Items()->At(i);
        return nullptr;
    }

    std::shared_ptr<SlowDrive> drive = std::make_shared<SlowDrive>();
    std::vector<Model::Storage::BaseFolderPtr> added;
    QStringList shown;
    bool failAdd = false;
};

TEST_F(PickerTest, TheRootListsFoldersFirstAndAcceptsNothing)
{
    auto vm = Make();
    // Watches the model while it is filled and aborts the run if its signals and row counts
    // disagree.
    QAbstractItemModelTester tester(vm->Items(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    Await(vm->Load());
    // Folders come before files and each group is sorted by name, so DC and Marvel precede
    // alpha.cbz.
    EXPECT_EQ(Names(*vm), (QStringList{"DC", "Marvel", "alpha.cbz", "zeta.cbz"}));
    EXPECT_FALSE(vm->CanValidate());
    EXPECT_FALSE(vm->CanGoBack());
    EXPECT_EQ(vm->CurrentFolderName(), "OneDrive");
    // The root cannot be added, so there is no folder to build.
    EXPECT_FALSE(vm->BuildFolder());
}

TEST_F(PickerTest, BackReturnsToTheParentUnderItsOwnName)
{
    auto vm = Make();
    Await(vm->Load());
    Await(vm->Open(Entry(*vm, "Marvel")));
    Await(vm->Open(Entry(*vm, "Spider")));
    // The breadcrumb leaves out the root and begins with the first folder opened.
    EXPECT_EQ(vm->Breadcrumb(), (QStringList{"Marvel", "Spider"}));
    QStringList changes;
    // Connected only now, so the list holds the changes made by Back and not those of the two Open
    // calls.
    QObject::connect(vm.get(), &RemoteFolderPickerViewModel::PropertyChanged, [&](const QString& n) { changes << n; });
    Await(vm->Back());
    EXPECT_EQ(vm->CurrentFolderName(), "Marvel");
    EXPECT_EQ(vm->CurrentPath, "id-Marvel");
    EXPECT_EQ(Names(*vm), (QStringList{"Spider", "x.cbz"}));
    EXPECT_TRUE(changes.contains("CurrentFolderName"));
    EXPECT_TRUE(changes.contains("Items"));
    Await(vm->Accept());
    ASSERT_EQ(added.size(), 1u);
    // Accepting after Back must use the parent's id, not Spider's. Path carries the id and
    // FriendlyPath the readable name.
    EXPECT_EQ(added[0]->Path, "id-Marvel");
    EXPECT_EQ(added[0]->FriendlyPath, "Marvel");
    Await(vm->Back());
    EXPECT_FALSE(vm->CanGoBack());
    EXPECT_EQ(vm->CurrentFolderName(), "OneDrive");
}

TEST_F(PickerTest, AReplyThatArrivesAfterBackIsDropped)
{
    auto vm = Make();
    Await(vm->Load());
    // Set after Load, so the root listing has already arrived and only later requests wait.
    drive->Hold = true;
    // Not awaited: the call runs until the drive holds it. Load took ticket 1, this takes 2 and
    // Back takes 3; releasing 3 before 2 makes Marvel's reply the late one.
    auto open = vm->Open(Entry(*vm, "Marvel"));
    const int marvel = drive->Issued;
    auto back = vm->Back();
    // The root answers first, then Marvel's late reply.
    drive->Released.insert(drive->Issued);
    Await(std::move(back));
    drive->Released.insert(marvel);
    Await(std::move(open));
    EXPECT_EQ(vm->CurrentPath, QString());
    EXPECT_EQ(Names(*vm), (QStringList{"DC", "Marvel", "alpha.cbz", "zeta.cbz"}));
    EXPECT_FALSE(vm->CanValidate());
    // If the late reply had made Marvel current, this would add it; at the root, accepting adds
    // nothing.
    Await(vm->Accept());
    EXPECT_TRUE(added.empty());
}

TEST_F(PickerTest, AFailedListingIsShownAndCanBeRetried)
{
    auto vm = Make();
    drive->FailAll = true;
    Await(vm->Load()); // does not throw
    EXPECT_TRUE(vm->HasError());
    // The loading state must end on failure too, or the page would stay busy beside its error.
    EXPECT_FALSE(vm->IsLoading());
    EXPECT_TRUE(vm->ErrorText().contains("HTTP 503"));
    drive->FailAll = false;
    // Repeats the listing that failed, here the root with its four entries.
    Await(vm->Retry());
    EXPECT_FALSE(vm->HasError());
    EXPECT_EQ(vm->Items()->rowCount(), 4);
}

TEST_F(PickerTest, AFailedAddIsShownAfterThePickerCloses)
{
    auto vm = Make();
    int closes = 0;
    QObject::connect(vm.get(), &RemoteFolderPickerViewModel::CloseRequested, [&] { ++closes; });
    Await(vm->Load());
    Await(vm->Open(Entry(*vm, "Marvel")));
    failAdd = true;
    Await(vm->Accept());
    // The close request comes exactly once, although the add fails. The exception's text goes
    // through the message callback because the picker is no longer there to show it.
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(shown, QStringList{"already there"});
}

TEST_F(PickerTest, EntriesDescribeTheirKind)
{
    RemoteItemData cbz = Item("Volume 1.cbz", false);
    // The extension is taken from the name and put in upper case: "Volume 1.cbz" gives CBZ. A name
    // without a dot, such as README, gets the plain file type.
    EXPECT_EQ(PickerEntryViewModel(cbz).FileType(), App::Common::Strings::Format(App::Common::Strings::Get("Picker_FileTypeExtension"), {"CBZ"}));
    // Without a modification time the date column falls back to the file type text.
    EXPECT_EQ(PickerEntryViewModel(cbz).Date(), App::Common::Strings::Get("Picker_FileType"));
    EXPECT_EQ(PickerEntryViewModel(Item("README", false)).FileType(), App::Common::Strings::Get("Picker_FileType"));
    EXPECT_EQ(PickerEntryViewModel(Item("Marvel", true)).FileType(), App::Common::Strings::Get("Picker_FolderType"));
    cbz.Modified = QDateTime(QDate(2024, 3, 4), QTime(5, 6));
    EXPECT_NE(PickerEntryViewModel(cbz).Date(), App::Common::Strings::Get("Picker_FileType"));
    // Dropbox folders have no friendly path.
    auto dropbox = std::make_shared<VellixTest::FakeConnector>(FolderType::Dropbox);
    RemoteFolderPickerViewModel vm(dropbox, {});
    // The number 2 stands for Dropbox, the same value the sign-in test passes to AddCloudFolder.
    EXPECT_EQ(vm.FolderType(), 2);
}

// ---------------------------------------------------------------- the page

TEST_F(PickerTest, ThePageBrowsesAndCloses)
{
    QQmlApplicationEngine engine;
    App::Common::QmlEngineSetup::Prepare(engine);
    engine.loadData("import QtQuick\nimport Vellix\nWindow { width: 900; height: 700; visible: true; color: Theme.background }");
    ASSERT_FALSE(engine.rootObjects().isEmpty());
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    ASSERT_TRUE(window);
    // Layout, mouse clicks and screenshots depend on a window that is really on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // Registered before the picker is built, so that type 1 resolves to this drive.
    Model::Storage::ConnectorFactory::SetConnector(FolderType::OneDrive, drive);
    App::Controls::RemoteFolderPicker picker(1, [this](Model::Storage::BaseFolderPtr folder) -> QCoro::Task<void> {
        added.push_back(folder);
        co_return;
    });
    bool closed = false;
    // The picker, window and flag are parameters, not captures: a coroutine keeps its parameters
    // in its own frame, while captures live in the lambda object.
    auto show = [](App::Controls::RemoteFolderPicker& p, QQuickWindow* w, bool& done) -> QCoro::Task<void> {
        co_await p.ShowAsync(w);
        done = true;
    };
    // Left running while the test clicks; it finishes only when the picker closes.
    auto running = show(picker, window, closed);
    std::function<QQuickItem*(QQuickItem*, const QString&)> findIn = [&](QQuickItem* item, const QString& name) -> QQuickItem* {
        if (!item)
            return nullptr;
        if (item->objectName() == name)
            return item;
        // Walks the visual children, since items created by a view's delegate need not be found
        // through QObject parents.
        for (QQuickItem* child : item->childItems())
            if (QQuickItem* found = findIn(child, name))
                return found;
        return nullptr;
    };
    auto find = [&](const char* name) { return findIn(picker.Item(), QString::fromLatin1(name)); };
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return picker.ViewModel()->Items()->rowCount() == 4; }));
    // The model has its rows before the view has created items for them, so the two are awaited
    // separately.
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return find("PickerEntry_Marvel") != nullptr; }));
    EXPECT_FALSE(find("AcceptButton")->isEnabled());
    QQuickItem* marvel = find("PickerEntry_Marvel");
    // The click position is computed from the item's geometry, which is not usable until layout
    // has given it a width.
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return marvel->width() > 0 && marvel->isVisible(); }));
    VellixTest::SpinUntil([] { return false; }, std::chrono::milliseconds(50));
    if (qEnvironmentVariableIsSet("VELLIX_PICKER_SHOT"))
        window->grabWindow().save(qEnvironmentVariable("VELLIX_PICKER_SHOT") + ".root.png");
    // The point lies 20 pixels from the row's left edge at half its height, converted from item to
    // window coordinates.
    QTest::mouseClick(window, Qt::LeftButton, {}, marvel->mapToScene(QPointF(20, marvel->height() / 2)).toPoint());
    // Both conditions are needed, so that the checks below see a folder whose listing has arrived.
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return picker.ViewModel()->CurrentPath == "id-Marvel" && !picker.ViewModel()->IsLoading(); }));
    EXPECT_EQ(find("HeaderText")->property("text").toString(), "Marvel");
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return find("AcceptButton")->isEnabled(); }));
    if (qEnvironmentVariableIsSet("VELLIX_PICKER_SHOT"))
        window->grabWindow().save(qEnvironmentVariable("VELLIX_PICKER_SHOT"));
    QQuickItem* accept = find("AcceptButton");
    QTest::mouseClick(window, Qt::LeftButton, {}, accept->mapToScene(QPointF(accept->width() / 2, accept->height() / 2)).toPoint());
    // The flag is set after ShowAsync returns, so this shows that the whole call has ended and not
    // just that the popup is hidden.
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return closed; }));
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0]->Path, "id-Marvel");
    Model::Storage::ConnectorFactory::SetConnector(FolderType::OneDrive, nullptr);
}

} // namespace

namespace {

// The content page's cloud buttons: sign in, then the picker; a failure shows its dialog.
class ConnectingDrive : public VellixTest::FakeConnector
{
public:
    ConnectingDrive() : FakeConnector(FolderType::Dropbox) {}
    // Has three outcomes: an exception when Fail is set, otherwise false or true from SignedIn.
    // The attempt is counted before any of them.
    QCoro::Task<bool> Connect() override
    {
        ++Connects;
        if (Fail)
            throw std::runtime_error("no route to host");
        co_return SignedIn;
    }
    int Connects = 0;
    bool Fail = false;
    bool SignedIn = false;
};

TEST(CloudAddFlow, SignsInFirstAndShowsTheConnectionFailure)
{
    App::Common::Strings::LoadTranslations();
    QQmlApplicationEngine engine;
    App::Common::QmlEngineSetup::Prepare(engine);
    engine.loadData("import QtQuick\nWindow { width: 800; height: 600; visible: true }");
    ASSERT_FALSE(engine.rootObjects().isEmpty());
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    auto drive = std::make_shared<ConnectingDrive>();
    Model::Storage::ConnectorFactory::SetConnector(FolderType::Dropbox, drive);
    auto nothing = [](Model::Storage::BaseFolderPtr) -> QCoro::Task<void> { co_return; };

    // Not signed in: the browser sign-in started, no picker.
    EXPECT_FALSE(Await(App::Controls::RemoteFolderPicker::AddCloudFolder(2, window, nothing)));
    EXPECT_EQ(drive->Connects, 1);

    // Connecting fails: the connection-failed dialog, once.
    drive->Fail = true;
    auto* dialogs = App::Common::DialogService::Instance();
    // Not awaited here, because the call cannot finish until the dialog it opens is dismissed.
    auto failing = App::Controls::RemoteFolderPicker::AddCloudFolder(2, window, nothing);
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return dialogs->IsOpen(); }));
    EXPECT_EQ(dialogs->Title(), App::Common::Strings::Get("ManageContent_RemoteFolderFailedConnectionTitle"));
    dialogs->Dismiss();
    EXPECT_FALSE(Await(std::move(failing)));

    // Signed in: the picker opens on the drive's root; cancelling ends the flow.
    drive->Fail = false;
    drive->SignedIn = true;
    auto flow = App::Controls::RemoteFolderPicker::AddCloudFolder(2, window, nothing);
    QQuickItem* shown = nullptr;
    // The popup is looked for directly among the children of the window's content item, and the
    // pointer is kept for the cancel step.
    ASSERT_TRUE(VellixTest::SpinUntil([&] {
        for (QQuickItem* child : window->contentItem()->childItems())
            if (child->objectName() == QLatin1String("PickerPopup"))
                shown = child;
        return shown != nullptr;
    }));
    // Nothing follows the colon because the root is requested with an empty path.
    EXPECT_TRUE(drive->Calls.contains("GetFolderContent:"));
    QMetaObject::invokeMethod(shown->property("viewModel").value<QObject*>(), "Cancel");
    // Cancelling still gives true: the two false results above came from a missing sign-in and a
    // failed connection, so true does not mean that a folder was added.
    EXPECT_TRUE(Await(std::move(flow)));
    Model::Storage::ConnectorFactory::SetConnector(FolderType::Dropbox, nullptr);
}

} // namespace
