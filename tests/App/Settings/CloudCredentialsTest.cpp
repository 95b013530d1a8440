// The settings' cloud buttons against real connectors: a credential the vault would not
// remove is reported with the page's fixed text and keeps its button; a drive that refused
// its sign-in turns its button off by itself. The tiles tab asks the tile service.
#include "SettingsFixtures.h"

#include "Common/StartScreenManager.h"
#include "Model/Storage/Dropbox/DropboxConnector.h"
#include "Mvvm/SettingsViewModel.h"
#include "Platform/MemoryCredentialVault.h"
#include "Platform/MemoryTileService.h"
#include "Platform/SecurityManager.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace SettingsTest;
using Mvvm::SettingsViewModel;
using Quillbeck::Vellix::Platform::MemoryCredentialVault;
using Quillbeck::Vellix::Platform::SecurityManager;

namespace {

// The fake services with one real part: Dropbox requests get a real connector, so its credentials
// pass through the vault, and other folder types still get the fakes.
class RealDropbox : public FakeSettingsServices
{
public:
    std::shared_ptr<Model::Storage::IConnector> Connector(Model::FolderType type) override
    {
        if (type == Model::FolderType::Dropbox)
            return connector;
        return FakeSettingsServices::Connector(type);
    }
    std::shared_ptr<Model::Storage::DropboxConnector> connector = std::make_shared<Model::Storage::DropboxConnector>();
};

class CloudCredentials : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Common::Strings::LoadTranslations();
        // The vault must be in place and hold the token before LoadCredentials() runs, since that
        // is how the connector comes to count as signed in. The key is asked of the connector so
        // that both sides use the same one.
        SecurityManager::SetVault(vault);
        vault->Values.insert(services->connector->CredentialKey(), QStringLiteral("sl.refresh-token"));
        VellixTest::Await(services->connector->LoadCredentials());
    }
    void TearDown() override
    {
        CloseAllDialogs();
        // The vault is shared by the whole process, so it is taken out again or the next test
        // would find this one's.
        SecurityManager::SetVault(nullptr);
    }
    std::shared_ptr<MemoryCredentialVault> vault = std::make_shared<MemoryCredentialVault>();
    std::shared_ptr<RealDropbox> services = std::make_shared<RealDropbox>();
};

TEST_F(CloudCredentials, ARemovalTheVaultRefusedIsShownAndKeepsTheButton)
{
    SettingsViewModel vm(services);
    ASSERT_TRUE(vm.DropboxLoggedIn());
    // Set after sign-in, so the credential loads normally and the refusal hits the removal alone.
    vault->RefuseRemoval = true;
    vm.ClearDropboxCredentials_Click();
    ASSERT_TRUE(Answer("ok"));
    auto* dialogs = Common::DialogService::Instance();
    // The removal runs on after the confirmation is answered, so the error dialog is awaited
    // rather than expected at once.
    ASSERT_TRUE(VellixTest::SpinUntil([dialogs] { return dialogs->IsOpen() && dialogs->Title() == "Error"; }));
    EXPECT_EQ(dialogs->Content(), "Error while removing association");
    dialogs->Choose("ok");
    // The view model stays busy until the error is closed and its job has ended; the button and
    // the vault are checked after that.
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return !vm.IsBusy(); }));
    EXPECT_TRUE(vm.DropboxLoggedIn());
    EXPECT_TRUE(vault->Values.contains(services->connector->CredentialKey()));

    // Once the vault lets go, the same button removes it for good.
    vault->RefuseRemoval = false;
    // The same view model is used again, which shows that a refused removal leaves it able to
    // retry.
    vm.ClearDropboxCredentials_Click();
    ASSERT_TRUE(Answer("ok"));
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return !vm.IsBusy(); }));
    EXPECT_FALSE(dialogs->IsOpen());
    EXPECT_FALSE(vm.DropboxLoggedIn());
    EXPECT_FALSE(vault->Values.contains(services->connector->CredentialKey()));
}

TEST_F(CloudCredentials, ASignedOutDriveTurnsItsButtonOff)
{
    services->oneDrive->LoggedIn = true;
    SettingsViewModel vm(services);
    QSignalSpy names(&vm, &Mvvm::ViewModelBase::PropertyChanged);
    ASSERT_TRUE(vm.OneDriveLoggedIn());
    // The state changes before the event is raised, so a handler that reads the connector sees the
    // signed-out value.
    services->oneDrive->LoggedIn = false;
    services->oneDrive->SignedOut.Raise(services->oneDrive.get());
    QStringList changed;
    // The signal's first argument is the property name. Other properties may be announced too, so
    // the test looks for the name in the list.
    for (const auto& args : names)
        changed << args.at(0).toString();
    EXPECT_TRUE(changed.contains("OneDriveLoggedIn")) << changed.join(',').toStdString();
    EXPECT_FALSE(vm.OneDriveLoggedIn());
}

TEST(SettingsTiles, TheTilesTabFollowsTheTileService)
{
    auto tiles = std::make_shared<Quillbeck::Vellix::Platform::MemoryTileService>();
    Common::StartScreenManager::SetTileService(tiles);
    // Built once, outside the loop, so its answer has to follow the service at the time of the
    // call and not at construction. Trying both values also rules out a fixed answer.
    Mvvm::SettingsServices services;
    for (const bool enabled : {false, true}) {
        tiles->LiveTileEnabled = enabled;
        EXPECT_EQ(services.LiveTilesAllowed(), enabled);
        EXPECT_EQ(SettingsViewModel(std::make_shared<Mvvm::SettingsServices>()).LiveTilesAllowed(), enabled);
    }
    Common::StartScreenManager::SetTileService(nullptr);
}

} // namespace
