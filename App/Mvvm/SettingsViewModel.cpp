/*
 * Binds the settings page's switches to the settings record. A setter compares, stores in memory
 * and calls Changed, which notifies the page and starts a save followed by the setting's side
 * effect. Synchronisation and cloud sign-ins take their own paths, with a dialog where one is
 * needed. All this work passes through Track, which counts it for IsBusy and logs what escapes.
 * The coroutines hold their own reference to the services and reach the view model after a wait
 * only through a QPointer, so they can outlive the page.
 */
#include "Mvvm/SettingsViewModel.h"

#include "Common/DialogService.h"
#include "Common/Strings.h"
#include "Framework/Utils/ThreadHelper.h"
#include "Model/Settings.h"
#include "Mvvm/SettingsSaver.h"
#include "Mvvm/SettingsServices.h"

#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcSettingsPage, "vellix.settings.page")

namespace Quillbeck::Vellix::App::Mvvm {

using Common::DialogCommand;
using Common::Strings;
using Framework::Utils::ThreadHelper;
using Model::FolderType;

namespace {
// A switch of a plain boolean setting.
#define VELLIX_BOOL_SETTING(Name, Effect)                                                                          \
    bool SettingsViewModel::Name() const { return _services->Saver().Record().Name; }                              \
    void SettingsViewModel::Set##Name(bool value)                                                                  \
    {                                                                                                              \
        auto& record = _services->Saver().Record();                                                                \
        if (record.Name == value)                                                                                  \
            return;                                                                                                \
        record.Name = value;                                                                                       \
        Changed(QStringLiteral(#Name), Effect);                                                                    \
    }
// A switch of a setting that may be unset; unset shows `Unset`, a toggle stores a value.
#define VELLIX_OPTIONAL_SETTING(Name, Unset, Effect)                                                               \
    bool SettingsViewModel::Name() const { return _services->Saver().Record().Name.value_or(Unset); }              \
    void SettingsViewModel::Set##Name(bool value)                                                                  \
    {                                                                                                              \
        auto& record = _services->Saver().Record();                                                                \
        if (record.Name == value)                                                                                  \
            return;                                                                                                \
        record.Name = value;                                                                                       \
        Changed(QStringLiteral(#Name), Effect);                                                                    \
    }
} // namespace

// A null `services` is replaced by the default ones, so the other methods use `_services` without
// testing it.
SettingsViewModel::SettingsViewModel(std::shared_ptr<SettingsServices> services, QObject* parent)
    : ViewModelBase(parent), _services(services ? std::move(services) : std::make_shared<SettingsServices>())
{
    // The sync switch has a copy of its own, because it moves at once while the record follows
    // only when the change has gone through.
    _syncSwitch = _services->Saver().Record().SyncEnabled;
    _liveTilesAllowed = _services->LiveTilesAllowed();
    QPointer<SettingsViewModel> self(this);
    // A sign-out that happens elsewhere also has to refresh the buttons. The handler holds a weak
    // pointer, so a signal that comes after the view model's end does nothing.
    for (const FolderType type : {FolderType::OneDrive, FolderType::Dropbox, FolderType::GoogleDrive}) {
        try {
            if (const auto connector = _services->Connector(type))
                _signOuts.emplace_back(connector->SignedOut, [self](Model::Storage::IConnector*) {
                    if (self)
                        self->DisplayClearCredentialsButtons();
                });
        } catch (const std::exception& error) {
            // Caught inside the loop, so one drive without a connector does not cost the others
            // their subscription.
            qCWarning(lcSettingsPage) << "No connector for a cloud button:" << error.what();
        }
    }
}

SettingsViewModel::~SettingsViewModel() = default;

// Each entry expands to a getter and a setter that saves only on a real change. An unset optional
// equals neither true nor false: SmartMode unset shows true, yet setting it to true still stores
// the value and saves. Only AutoCropPages has a side effect here, clearing the page cache.
VELLIX_BOOL_SETTING(MangaModeByDefault, SideEffect::None)
VELLIX_OPTIONAL_SETTING(SmartMode, true, SideEffect::None)
VELLIX_OPTIONAL_SETTING(AutoCropPages, false, SideEffect::ClearPageCache)
VELLIX_BOOL_SETTING(IsVerticalPaging, SideEffect::None)
VELLIX_OPTIONAL_SETTING(AutoRefreshLibrary, true, SideEffect::None)
VELLIX_OPTIONAL_SETTING(SmartRenameBooks, true, SideEffect::None)
VELLIX_BOOL_SETTING(SortFoldersFirst, SideEffect::None)
VELLIX_BOOL_SETTING(KeepScreenActiveWhileReading, SideEffect::None)
VELLIX_BOOL_SETTING(HideCircularProgressBar, SideEffect::None)
VELLIX_BOOL_SETTING(ShowHiddenElements, SideEffect::None)

#undef VELLIX_BOOL_SETTING
#undef VELLIX_OPTIONAL_SETTING

int SettingsViewModel::BackgroundColorIndex() const
{
    const QString color = _services->Saver().Record().PageBackgroundColor;
    if (color.compare(Model::Settings::LightBackgroundColor, Qt::CaseInsensitive) == 0)
        return 0;
    if (color.compare(Model::Settings::DarkBackgroundColor, Qt::CaseInsensitive) == 0)
        return 1;
    // Any other stored colour matches neither choice, and no entry is selected.
    return -1;
}

void SettingsViewModel::SetBackgroundColorIndex(int index)
{
    // Values such as the -1 reported for an unlisted colour are ignored, so the stored colour is
    // not overwritten.
    if (index != 0 && index != 1)
        return;
    // With an unlisted colour the current index is -1, so choosing 0 or 1 passes this test and
    // replaces it.
    if (index == BackgroundColorIndex())
        return;
    _services->Saver().Record().PageBackgroundColor =
        index == 0 ? Model::Settings::LightBackgroundColor : Model::Settings::DarkBackgroundColor;
    Changed(QStringLiteral("BackgroundColorIndex"), SideEffect::None);
}

bool SettingsViewModel::LiveTileEnabled() const
{
    // The record stores the opposite of what the switch shows.
    return !_services->Saver().Record().DisableLiveTile;
}

void SettingsViewModel::SetLiveTileEnabled(bool value)
{
    auto& record = _services->Saver().Record();
    // Turning the tile on while DisableLiveTile is false compares false with false and returns:
    // nothing changes. When live tiles are not allowed the setter leaves the record alone.
    if (!_liveTilesAllowed || record.DisableLiveTile == !value)
        return;
    record.DisableLiveTile = !value;
    Changed(QStringLiteral("LiveTileEnabled"), SideEffect::UpdateTile);
}

bool SettingsViewModel::TransparentTileBackground() const
{
    // Transparent is the inverse of the record's red background.
    return !_services->Saver().Record().RedTileBackground();
}

void SettingsViewModel::SetTransparentTileBackground(bool value)
{
    auto& record = _services->Saver().Record();
    // The same inverted comparison as for the live tile: asking for transparent while the
    // background is not red changes nothing.
    if (!_liveTilesAllowed || record.RedTileBackground() == !value)
        return;
    record.SetRedTileBackground(!value);
    Changed(QStringLiteral("TransparentTileBackground"), SideEffect::UpdateTile);
}

// The common end of the setters. The record must already hold the new value, because the page
// reads it back through the getter as soon as it is notified.
void SettingsViewModel::Changed(const QString& name, SideEffect effect)
{
    OnPropertyChanged(name);
    // These two settings each have an explanation whose visibility depends on them, so it is
    // announced along with the switch.
    if (name == QLatin1String("SmartMode"))
        OnPropertyChanged(QStringLiteral("SmartModeExplanationVisible"));
    else if (name == QLatin1String("SmartRenameBooks"))
        OnPropertyChanged(QStringLiteral("SmartRenameExplanationVisible"));
    Track(SaveAndAct(name, effect), "settings change");
}

QCoro::Task<void> SettingsViewModel::SaveAndAct(QString name, SideEffect effect)
{
    // The local copy keeps the services alive if the page closes during the save. The rest of the
    // coroutine uses no member, so it can finish after the view model is gone.
    auto services = _services;
    // The change is in effect in memory even when the save fails, so its side effect runs.
    co_await services->Saver().SaveOrReport(name);
    try {
        switch (effect) {
        case SideEffect::None: break;
        case SideEffect::ClearPageCache: co_await services->ClearPageCache(); break;
        case SideEffect::UpdateTile: co_await services->UpdateAppTile(); break;
        }
    } catch (const std::exception& error) {
        // The setting keeps its new value when the side effect fails; the failure is only logged
        // and shown.
        qCWarning(lcSettingsPage) << "After changing" << name << ":" << error.what();
        services->Dialogs()->ShowGenericError(QString::fromUtf8(error.what()));
    }
}

void SettingsViewModel::SetSyncEnabled(bool value)
{
    // Compared with the switch and not with the record, which may still hold the old value while a
    // change is under way.
    if (_syncSwitch == value)
        return;
    _syncSwitch = value;
    OnPropertyChanged(QStringLiteral("SyncEnabled"));
    Track(ApplySync(value), "synchronisation switch");
}

// Carries out the move of the switch and afterwards brings the switch back in line with the
// record.
QCoro::Task<void> SettingsViewModel::ApplySync(bool enable)
{
    // Needed after the waits, where `_services` may no longer exist; members are reached through
    // `self` only.
    auto services = _services;
    QPointer<SettingsViewModel> self(this);
    try {
        if (enable) {
            // However the notice closes, synchronisation is turned on after it.
            QList<DialogCommand> commands{{Strings::Get("Library_UnableToOpenBookOk"), QStringLiteral("ok")}};
            co_await services->Dialogs()->ShowAsync(Strings::Get("Settings_EnableSyncBetaText"),
                                                    Strings::Get("Settings_EnableSyncBetaTitle"), commands);
            co_await services->EnableSync();
        } else {
            co_await services->DisableSync();
        }
    } catch (const std::exception& error) {
        qCWarning(lcSettingsPage) << "Changing the synchronisation failed:" << error.what();
        services->Dialogs()->ShowGenericError(QString::fromUtf8(error.what()));
    }
    // The switch shows what is in effect.
    if (self && self->_syncSwitch != services->Saver().Record().SyncEnabled) {
        // If enabling fails and the record still says false, the switch goes from true back to
        // false. The member is set directly, because SetSyncEnabled would start another change.
        self->_syncSwitch = services->Saver().Record().SyncEnabled;
        self->OnPropertyChanged(QStringLiteral("SyncEnabled"));
    }
}

// A drive without a connector, or one whose connector throws, counts as signed out, so the page
// can still be shown.
bool SettingsViewModel::IsLoggedIn(FolderType type) const
{
    try {
        const auto connector = _services->Connector(type);
        return connector && connector->IsLoggedIn();
    } catch (const std::exception& error) {
        qCWarning(lcSettingsPage) << "No connector for a cloud button:" << error.what();
        return false;
    }
}

// Announces all three buttons whichever drive changed; the page then asks each connector again.
void SettingsViewModel::DisplayClearCredentialsButtons()
{
    OnPropertyChanged(QStringLiteral("OneDriveLoggedIn"));
    OnPropertyChanged(QStringLiteral("DropboxLoggedIn"));
    OnPropertyChanged(QStringLiteral("GoogleDriveLoggedIn"));
}

// The three click handlers differ only in drive and texts; the question, the removal and the
// refresh are shared in ClearConnectorCredentials.
void SettingsViewModel::ClearOneDriveCredentials_Click()
{
    Track(ClearConnectorCredentials(FolderType::OneDrive, Strings::Get("Settings_RemoveOneDriveCredentialsText"),
                                    Strings::Get("Settings_RemoveOneDriveCredentialsTitle")),
          "OneDrive credentials");
}

void SettingsViewModel::ClearDropboxCredentials_Click()
{
    Track(ClearConnectorCredentials(FolderType::Dropbox, Strings::Get("Settings_RemoveDropboxCredentialsText"),
                                    Strings::Get("Settings_RemoveDropboxCredentialsTitle")),
          "Dropbox credentials");
}

void SettingsViewModel::ClearGoogleDriveCredentials_Click()
{
    Track(ClearConnectorCredentials(FolderType::GoogleDrive, Strings::Get("Settings_RemoveGoogleDriveCredentialsText"),
                                    Strings::Get("Settings_RemoveGoogleDriveCredentialsTitle")),
          "Google Drive credentials");
}

// Asks first, then removes the stored sign-in, reports a failure and refreshes the buttons.
QCoro::Task<void> SettingsViewModel::ClearConnectorCredentials(FolderType type, QString popupText, QString popupTitle)
{
    auto services = _services;
    QPointer<SettingsViewModel> self(this);
    QList<DialogCommand> commands{{Strings::Get("Yes"), QStringLiteral("ok")}, {Strings::Get("No"), QStringLiteral("cancel")}};
    const QString chosen = co_await services->Dialogs()->ShowAsync(popupText, popupTitle, commands,
                                                                   QStringLiteral("cancel"));
    // Any answer other than "ok" leaves the sign-in in place.
    if (chosen != QLatin1String("ok"))
        co_return;
    // C++ does not allow co_await inside a catch handler, so the failure is noted here and its
    // dialog is awaited after the block.
    bool failed = false;
    try {
        if (auto connector = services->Connector(type)) {
            auto clear = connector->ClearCredentialsAsync();
            co_await std::move(clear);
        }
    } catch (...) {
        // The failure's text may quote the stored sign-in: it is neither logged nor shown.
        failed = true;
    }
    if (failed) {
        qCWarning(lcSettingsPage) << "Removing the stored sign-in of a cloud drive failed";
        QList<DialogCommand> ok{{QStringLiteral("Ok"), QStringLiteral("ok")}};
        co_await services->Dialogs()->ShowAsync(QStringLiteral("Error while removing association"),
                                                QStringLiteral("Error"), ok);
    }
    // Runs after a failure as well, so the buttons show what the connectors report then.
    if (self)
        self->DisplayClearCredentialsButtons();
}

// Runs a task to its end without a caller waiting for it. `what` must outlive the task, since only
// the pointer is kept; the callers pass string literals.
void SettingsViewModel::Track(QCoro::Task<void> task, const char* what)
{
    ++_running;
    // IsBusy is announced only when the count leaves or reaches zero: two overlapping saves take
    // it 1, 2, 1, 0 and notify at the first and the last step.
    if (_running == 1)
        OnPropertyChanged(QStringLiteral("IsBusy"));
    QPointer<SettingsViewModel> self(this);
    // The lambda captures nothing on purpose: the closure is gone once Track returns, while
    // parameters are kept in the coroutine's frame until it ends.
    auto run = [](QCoro::Task<void> inner, QPointer<SettingsViewModel> owner, const char* label) -> QCoro::Task<void> {
        try {
            co_await std::move(inner);
        } catch (const std::exception& error) {
            // Caught here so that the count below goes down after a failure too; otherwise IsBusy
            // would stay on.
            qCWarning(lcSettingsPage) << label << "failed:" << error.what();
        } catch (...) {
            qCWarning(lcSettingsPage) << label << "failed";
        }
        // With the owner gone the test stops before the decrement, so a destroyed counter is not
        // touched.
        if (owner && --owner->_running == 0)
            owner->OnPropertyChanged(QStringLiteral("IsBusy"));
    };
    ThreadHelper::FireAndForget(run(std::move(task), self, what), what);
}

} // namespace Quillbeck::Vellix::App::Mvvm
