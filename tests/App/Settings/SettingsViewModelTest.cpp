/*
 * Tests the settings view model without a page: properties are set from C++, and the tests read
 * the record, the log of service calls, the saved copies and the change signals. A switch takes
 * effect in the record at once, while the save and its side effect follow in a task, so tests wait
 * with Idle before comparing calls. Questions and errors appear in the shared dialog service,
 * where the test answers or dismisses them.
 */
#include "SettingsFixtures.h"

#include "Mvvm/SettingsViewModel.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <functional>

using namespace SettingsTest;
using Mvvm::SettingsViewModel;

namespace {

// The services outlive a single view model, so calling Make twice in one test acts like opening
// the page again on the same stored settings.
class SettingsSwitches : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Common::Strings::LoadTranslations();
        services = std::make_shared<FakeSettingsServices>();
    }
    void TearDown() override { CloseAllDialogs(); }

    // The spy starts after construction and follows the newest view model only; signals of an
    // earlier one are dropped from ChangedNames.
    std::unique_ptr<SettingsViewModel> Make()
    {
        auto vm = std::make_unique<SettingsViewModel>(services);
        names = std::make_unique<QSignalSpy>(vm.get(), &Mvvm::ViewModelBase::PropertyChanged);
        return vm;
    }
    // False means the view model was still busy when the wait ended, which callers turn into a
    // test failure.
    static bool Idle(SettingsViewModel& vm)
    {
        return VellixTest::SpinUntil([&vm] { return !vm.IsBusy(); });
    }
    // The first argument of each signal is the property's name. The list keeps the order in which
    // the signals came.
    QStringList ChangedNames() const
    {
        QStringList list;
        for (const auto& args : *names)
            list << args.at(0).toString();
        return list;
    }

    std::shared_ptr<FakeSettingsServices> services;
    std::unique_ptr<QSignalSpy> names;
};

TEST_F(SettingsSwitches, FirstStartShowsUnsetSwitchesAtTheirDefaultsAndSavesNothing)
{
    services->record->SetDefaults();
    auto vm = Make();
    EXPECT_TRUE(vm->SmartMode());
    EXPECT_TRUE(vm->AutoRefreshLibrary());
    EXPECT_TRUE(vm->SmartRenameBooks());
    EXPECT_FALSE(vm->AutoCropPages());
    EXPECT_TRUE(vm->SmartModeExplanationVisible());
    EXPECT_TRUE(vm->SmartRenameExplanationVisible());
    EXPECT_EQ(vm->BackgroundColorIndex(), 1);
    EXPECT_TRUE(vm->LiveTileEnabled());
    EXPECT_TRUE(vm->TransparentTileBackground());
    EXPECT_FALSE(vm->SyncEnabled());

    // The record is changed without going through the view model, so the index has to be worked
    // out on each read. A colour that is not in the list gives -1, no selection.
    services->record->PageBackgroundColor = QStringLiteral("#123456");
    EXPECT_EQ(vm->BackgroundColorIndex(), -1);
    services->record->PageBackgroundColor = QStringLiteral("#FFFFFF");
    EXPECT_EQ(vm->BackgroundColorIndex(), 0);
    EXPECT_TRUE(services->calls.isEmpty()) << "reading the page saves nothing";
}

// Each switch: the record, one save holding the new value, then the side effect.
TEST_F(SettingsSwitches, EverySwitchWritesItsSettingSavesAtOnceAndActs)
{
    struct Case
    {
        // Must be the exact Qt property name, as it is used to set and read the property and to
        // match the change signal.
        const char* property;
        // Differs from what the switch shows on a new record, because setting the same value would
        // save nothing.
        bool value;
        std::function<bool(const Model::Settings&)> stored;
        const char* effect; // nullptr: nothing besides the save
    };
    // The two tile switches are stored the other way round: LiveTileEnabled set to false must make
    // DisableLiveTile true, and a background that is no longer transparent must read as red.
    const Case cases[] = {
        {"MangaModeByDefault", true, [](const auto& s) { return s.MangaModeByDefault; }, nullptr},
        {"SmartMode", false, [](const auto& s) { return s.SmartMode == false; }, nullptr},
        {"AutoCropPages", true, [](const auto& s) { return s.AutoCropPages == true; }, "ClearPageCache"},
        {"IsVerticalPaging", true, [](const auto& s) { return s.IsVerticalPaging; }, nullptr},
        {"AutoRefreshLibrary", false, [](const auto& s) { return s.AutoRefreshLibrary == false; }, nullptr},
        {"SmartRenameBooks", false, [](const auto& s) { return s.SmartRenameBooks == false; }, nullptr},
        {"SortFoldersFirst", true, [](const auto& s) { return s.SortFoldersFirst; }, nullptr},
        {"KeepScreenActiveWhileReading", true, [](const auto& s) { return s.KeepScreenActiveWhileReading; }, nullptr},
        {"HideCircularProgressBar", true, [](const auto& s) { return s.HideCircularProgressBar; }, nullptr},
        {"ShowHiddenElements", true, [](const auto& s) { return s.ShowHiddenElements; }, nullptr},
        {"LiveTileEnabled", false, [](const auto& s) { return s.DisableLiveTile; }, "UpdateAppTile"},
        {"TransparentTileBackground", false, [](const auto& s) { return s.RedTileBackground(); }, "UpdateAppTile"},
    };
    for (const Case& c : cases) {
        // New services for each case keep the counts separate; with shared ones the second case
        // would already find two saves.
        services = std::make_shared<FakeSettingsServices>();
        auto vm = Make();
        // setProperty returns false for a name the class does not declare, so a misspelt entry in
        // the table stops the test here.
        ASSERT_TRUE(vm->setProperty(c.property, c.value)) << c.property;
        // Read before waiting: the new value must show at once, not only after the save.
        EXPECT_EQ(vm->property(c.property).toBool(), c.value) << c.property;
        EXPECT_TRUE(c.stored(*services->record)) << c.property;
        ASSERT_TRUE(Idle(*vm));
        // Save comes first and the effect after it. AutoCropPages expects Save and ClearPageCache,
        // MangaModeByDefault expects Save alone.
        QStringList expected{QStringLiteral("Save")};
        if (c.effect)
            expected << QString::fromLatin1(c.effect);
        EXPECT_EQ(services->calls, expected) << c.property;
        ASSERT_EQ(services->saved.size(), 1u) << c.property;
        EXPECT_TRUE(c.stored(services->saved.front())) << c.property << ": the save carries the new value";
        // The switch's own name must be the first signal; names of dependent properties may
        // follow. value(0) gives an empty string if no signal came, so the comparison fails
        // without reading past the end.
        EXPECT_EQ(ChangedNames().value(0), QString::fromLatin1(c.property));

        // Setting the value it already has does nothing.
        vm->setProperty(c.property, c.value);
        ASSERT_TRUE(Idle(*vm));
        EXPECT_EQ(services->saved.size(), 1u) << c.property;
    }
}

TEST_F(SettingsSwitches, AutoCropClearsTheCacheBothWaysAndExplanationsFollowTheirSwitch)
{
    auto vm = Make();
    vm->SetAutoCropPages(true);
    ASSERT_TRUE(Idle(*vm));
    vm->SetAutoCropPages(false);
    ASSERT_TRUE(Idle(*vm));
    // Turning the switch off clears the cache just as turning it on does, each time after its own
    // save.
    EXPECT_EQ(services->calls, QStringList({"Save", "ClearPageCache", "Save", "ClearPageCache"}));

    vm->SetSmartRenameBooks(false);
    EXPECT_FALSE(vm->SmartRenameExplanationVisible());
    EXPECT_TRUE(ChangedNames().contains("SmartRenameExplanationVisible"));
    ASSERT_TRUE(Idle(*vm));
    // The next page starts with the explanation collapsed.
    auto next = Make();
    // Visibility starts from the stored setting: renaming was switched off above, while smart mode
    // was not touched.
    EXPECT_FALSE(next->SmartRenameExplanationVisible());
    EXPECT_TRUE(next->SmartModeExplanationVisible());
}

TEST_F(SettingsSwitches, PageColourComboStoresTheColour)
{
    auto vm = Make();
    vm->SetBackgroundColorIndex(0);
    ASSERT_TRUE(Idle(*vm));
    EXPECT_EQ(services->record->PageBackgroundColor, Model::Settings::LightBackgroundColor);
    vm->SetBackgroundColorIndex(1);
    ASSERT_TRUE(Idle(*vm));
    EXPECT_EQ(services->saved.back().PageBackgroundColor, Model::Settings::DarkBackgroundColor);
    // -1 means no selection. It must be ignored, so the count stays at the two saves made above.
    vm->SetBackgroundColorIndex(-1);
    ASSERT_TRUE(Idle(*vm));
    EXPECT_EQ(services->saved.size(), 2u);
}

// The notice informs but does not ask for consent: closing it without choosing a button still
// enables sync.
TEST_F(SettingsSwitches, SyncTurnedOnShowsTheNoticeFirstAndEnablesHoweverItCloses)
{
    auto vm = Make();
    vm->SetSyncEnabled(true);
    auto* dialogs = Common::DialogService::Instance();
    ASSERT_TRUE(VellixTest::SpinUntil([dialogs] { return dialogs->IsOpen(); }));
    EXPECT_EQ(dialogs->Title(), Common::Strings::Get("Settings_EnableSyncBetaTitle"));
    // While the notice is open the switch already shows on, but the service has not been called
    // yet.
    EXPECT_TRUE(services->calls.isEmpty());
    EXPECT_TRUE(vm->SyncEnabled());
    dialogs->Dismiss(); // Escape, the back key
    ASSERT_TRUE(Idle(*vm));
    // No Save appears in the list; turning sync on goes through its own service call instead.
    EXPECT_EQ(services->calls, QStringList{"EnableSync"});
    EXPECT_TRUE(services->record->SyncEnabled);

    // Turning sync off shows no notice, so the call goes through without an answer from the test.
    vm->SetSyncEnabled(false);
    ASSERT_TRUE(Idle(*vm));
    EXPECT_EQ(services->calls, QStringList({"EnableSync", "DisableSync"}));
    EXPECT_FALSE(dialogs->IsOpen());
    EXPECT_FALSE(vm->SyncEnabled());
}

// The error is reported, but the new value is kept and the page cache is still cleared after the
// failed save.
TEST_F(SettingsSwitches, AFailedSaveIsShownAndTheChangeStaysInEffect)
{
    services->failSave = true;
    auto vm = Make();
    vm->SetAutoCropPages(true);
    // The view model becomes idle although nobody has answered the error dialog, which TearDown
    // closes.
    ASSERT_TRUE(Idle(*vm));
    auto* dialogs = Common::DialogService::Instance();
    ASSERT_TRUE(VellixTest::SpinUntil([dialogs] { return dialogs->IsOpen(); }));
    EXPECT_EQ(dialogs->Title(), Common::Strings::Get("Error_GenericErrorTitle"));
    EXPECT_TRUE(dialogs->Content().contains("disk full"));
    EXPECT_TRUE(vm->AutoCropPages());
    EXPECT_EQ(services->calls, QStringList({"Save", "ClearPageCache"}));
}

// With live tiles forbidden both setters must return without touching the record, saving or
// updating the tile.
TEST_F(SettingsSwitches, TileSwitchesDoNothingWhenTheDesktopForbidsLiveTiles)
{
    services->liveTilesAllowed = false;
    auto vm = Make();
    EXPECT_FALSE(vm->LiveTilesAllowed());
    vm->SetLiveTileEnabled(false);
    vm->SetTransparentTileBackground(false);
    ASSERT_TRUE(Idle(*vm));
    EXPECT_TRUE(services->calls.isEmpty());
    EXPECT_FALSE(services->record->DisableLiveTile);
}

// Runs the question twice. Cancelling must leave the connector uncalled and the account signed in;
// confirming must call it exactly once and announce the new state, so that the button can change
// its label.
TEST_F(SettingsSwitches, ClearingCredentialsAsksFirstAndRelabelsTheButton)
{
    services->dropbox->LoggedIn = true;
    auto vm = Make();
    EXPECT_FALSE(vm->OneDriveLoggedIn());
    EXPECT_TRUE(vm->DropboxLoggedIn());
    EXPECT_FALSE(vm->GoogleDriveLoggedIn());

    vm->ClearDropboxCredentials_Click();
    auto* dialogs = Common::DialogService::Instance();
    ASSERT_TRUE(VellixTest::SpinUntil([dialogs] { return dialogs->IsOpen(); }));
    EXPECT_EQ(dialogs->Title(), Common::Strings::Get("Settings_RemoveDropboxCredentialsTitle"));
    dialogs->Choose("cancel");
    ASSERT_TRUE(Idle(*vm));
    EXPECT_TRUE(vm->DropboxLoggedIn());
    EXPECT_TRUE(services->dropbox->Calls.isEmpty());

    vm->ClearDropboxCredentials_Click();
    ASSERT_TRUE(Answer("ok"));
    ASSERT_TRUE(Idle(*vm));
    EXPECT_EQ(services->dropbox->Calls, QStringList{"ClearCredentials"});
    EXPECT_FALSE(vm->DropboxLoggedIn());
    EXPECT_TRUE(ChangedNames().contains("DropboxLoggedIn"));
    // A successful removal ends without a further message.
    EXPECT_FALSE(dialogs->IsOpen());
}

// Qt's message handler is a plain function pointer and cannot capture anything, so the test hands
// over its list through this global. While it is null, messages are dropped.
QStringList* g_log = nullptr;
void CaptureLog(QtMsgType, const QMessageLogContext&, const QString& message)
{
    if (g_log)
        g_log->append(message);
}

// The double's exception quotes a token. The test makes sure this text reaches neither the dialog
// nor the log, while the user still sees a fixed message and the log still notes a failure.
TEST_F(SettingsSwitches, ACredentialRemovalFailureShowsTheFixedTextAndNeverTheSecret)
{
    QStringList log;
    g_log = &log;
    const QtMessageHandler previous = qInstallMessageHandler(CaptureLog);
    services->oneDrive->LoggedIn = true;
    services->oneDrive->FailClear = true;
    auto vm = Make();
    vm->ClearOneDriveCredentials_Click();
    ASSERT_TRUE(Answer("ok"));
    auto* dialogs = Common::DialogService::Instance();
    // Waiting for the title as well keeps the confirmation dialog from being taken for the error
    // dialog that follows it.
    ASSERT_TRUE(VellixTest::SpinUntil([dialogs] { return dialogs->IsOpen() && dialogs->Title() == "Error"; }));
    EXPECT_EQ(dialogs->Content(), "Error while removing association");
    ASSERT_EQ(dialogs->Commands().size(), 1);
    EXPECT_FALSE(dialogs->Content().contains("SECRET"));
    dialogs->Choose("ok");
    ASSERT_TRUE(Idle(*vm));
    // The removal failed, so the account must still be shown as signed in.
    EXPECT_TRUE(vm->OneDriveLoggedIn());
    // The earlier handler is put back before the pointer is cleared and before the captured text
    // is examined.
    qInstallMessageHandler(previous);
    g_log = nullptr;
    EXPECT_FALSE(log.join('\n').contains("SECRET")) << log.join('\n').toStdString();
    EXPECT_FALSE(log.isEmpty()) << "the failure is logged, without its text";
}

} // namespace
