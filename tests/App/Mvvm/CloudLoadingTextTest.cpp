// The "contacting the drive" text of the content page: on while a cloud drive is asked, off
// when the flow ends however it ends.
#include "Common/DialogService.h"
#include "Common/PickerService.h"
#include "Controls/Frame.h"
#include "Framework/Utils/ThreadHelper.h"
#include "Model/CloudDoubles.h"
#include "Model/Storage/ConnectorFactory.h"
#include "Mvvm/LibraryViewModel.h"
#include "Mvvm/ManageContentViewModel.h"
#include "TilesFixture.h"

using namespace TilesTest;
using Mvvm::ManageContentViewModel;

namespace {

// A drive that answers only when the test says so, which keeps the flow in its waiting state long
// enough to look at it. Connect then either throws or reports false; fail is read after answer, so
// it must be set first.
class SlowDrive : public VellixTest::FakeConnector
{
public:
    explicit SlowDrive(Model::FolderType type) : FakeConnector(type) {}
    QCoro::Task<bool> Connect() override
    {
        while (!answer)
            co_await Quillbeck::Framework::Utils::ThreadHelper::Sleep(5);
        if (fail)
            throw std::runtime_error("no route to host");
        co_return false;
    }
    bool answer = false;
    bool fail = false;
};

TEST(CloudLoadingText, ShowsWhileTheDriveIsAskedAndNotAfter)
{
    Common::Strings::LoadTranslations();
    Model::Library library;
    auto context = std::make_shared<FakeContext>(library, Model::Settings::Instance());
    Mvvm::LibraryViewModel libraryView(context);
    EXPECT_FALSE(libraryView.ContactingCloudLoadingText().isEmpty());
    ManageContentViewModel vm(&libraryView, Common::DialogService::Instance(), Common::PickerService::Instance(), nullptr);
    // Takes out the delay on the outcome so that the flow can finish promptly.
    vm.OutcomeDelayMs = 0;
    for (const bool fail : {false, true}) {
        SCOPED_TRACE(fail ? "unreachable" : "signed out");
        // A new drive for each round, because answer stays true once it is set.
        auto drive = std::make_shared<SlowDrive>(Model::FolderType::Dropbox);
        drive->fail = fail;
        Model::Storage::ConnectorFactory::SetConnector(Model::FolderType::Dropbox, drive);
        bool finished = false;
        auto connection = QObject::connect(&vm, &ManageContentViewModel::FlowFinished, [&] { finished = true; });
        vm.AddDropboxFolderBtn_Click();
        // Gives the flow 20 ms to reach the drive, where it stays until answered.
        VellixTest::SpinUntil([] { return false; }, std::chrono::milliseconds(20));
        EXPECT_TRUE(libraryView.IsCloudFolderLoading());
        drive->answer = true;
        // A failure shows its dialog: close it.
        ASSERT_TRUE(VellixTest::SpinUntil([&] {
            // Done inside the wait, because the flow ends only after its dialog has been closed.
            if (Common::DialogService::Instance()->IsOpen())
                Common::DialogService::Instance()->Dismiss();
            return finished;
        }));
        EXPECT_FALSE(libraryView.IsCloudFolderLoading());
        // The lambda refers to this round's finished, which is gone in the next round.
        QObject::disconnect(connection);
        Model::Storage::ConnectorFactory::SetConnector(Model::FolderType::Dropbox, nullptr);
    }
}

} // namespace
