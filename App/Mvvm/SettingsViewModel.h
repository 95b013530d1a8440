/*
 * Gives the settings page its properties to bind to: switches, a background colour index and
 * sign-in flags, nearly all with their own change signal. Turning a switch goes from its setter
 * towards a coroutine that takes the property's name and a side effect, so saving need not hold up
 * the page. A counter of running work stands behind IsBusy. Several flags are worked out from
 * other values at each read, so they stay right only while their signals are raised together with
 * the value they come from.
 */
#pragma once
#include "Mvvm/ViewModelBase.h"
#include "Framework/Utils/Event.h"
#include "Model/FolderType.h"

#include <QColor>
#include <QString>
#include <qcoro/qcorotask.h>

#include <memory>
#include <vector>

namespace Quillbeck::Vellix::App::Mvvm {

// Only the name is needed here: a shared_ptr member may point to an incomplete type. Code that
// creates or uses the services needs the full definition.
class SettingsServices;

// The general and tile tabs of the settings page. Each switch reads its setting and, when
// the user turns it, writes it and saves at once through the one save policy, then does
// its side effect: the page cache for auto-crop, the synchronisation, the live tile. The
// cloud buttons clear a drive's stored sign-in after a confirmation.
class SettingsViewModel : public ViewModelBase
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the settings page")
    Q_PROPERTY(bool MangaModeByDefault READ MangaModeByDefault WRITE SetMangaModeByDefault NOTIFY MangaModeByDefaultChanged)
    Q_PROPERTY(bool SmartMode READ SmartMode WRITE SetSmartMode NOTIFY SmartModeChanged)
    Q_PROPERTY(bool AutoCropPages READ AutoCropPages WRITE SetAutoCropPages NOTIFY AutoCropPagesChanged)
    Q_PROPERTY(bool IsVerticalPaging READ IsVerticalPaging WRITE SetIsVerticalPaging NOTIFY IsVerticalPagingChanged)
    Q_PROPERTY(bool AutoRefreshLibrary READ AutoRefreshLibrary WRITE SetAutoRefreshLibrary NOTIFY AutoRefreshLibraryChanged)
    Q_PROPERTY(bool SmartRenameBooks READ SmartRenameBooks WRITE SetSmartRenameBooks NOTIFY SmartRenameBooksChanged)
    Q_PROPERTY(bool SortFoldersFirst READ SortFoldersFirst WRITE SetSortFoldersFirst NOTIFY SortFoldersFirstChanged)
    Q_PROPERTY(bool KeepScreenActiveWhileReading READ KeepScreenActiveWhileReading WRITE SetKeepScreenActiveWhileReading
                   NOTIFY KeepScreenActiveWhileReadingChanged)
    Q_PROPERTY(bool HideCircularProgressBar READ HideCircularProgressBar WRITE SetHideCircularProgressBar NOTIFY
                   HideCircularProgressBarChanged)
    Q_PROPERTY(bool ShowHiddenElements READ ShowHiddenElements WRITE SetShowHiddenElements NOTIFY ShowHiddenElementsChanged)
    Q_PROPERTY(bool SyncEnabled READ SyncEnabled WRITE SetSyncEnabled NOTIFY SyncEnabledChanged)
    Q_PROPERTY(int BackgroundColorIndex READ BackgroundColorIndex WRITE SetBackgroundColorIndex NOTIFY
                   BackgroundColorIndexChanged)
    Q_PROPERTY(bool SmartModeExplanationVisible READ SmartModeExplanationVisible NOTIFY SmartModeExplanationVisibleChanged)
    Q_PROPERTY(bool SmartRenameExplanationVisible READ SmartRenameExplanationVisible NOTIFY
                   SmartRenameExplanationVisibleChanged)
    Q_PROPERTY(bool LiveTilesAllowed READ LiveTilesAllowed CONSTANT)
    Q_PROPERTY(bool LiveTileEnabled READ LiveTileEnabled WRITE SetLiveTileEnabled NOTIFY LiveTileEnabledChanged)
    Q_PROPERTY(bool TransparentTileBackground READ TransparentTileBackground WRITE SetTransparentTileBackground NOTIFY
                   TransparentTileBackgroundChanged)
    Q_PROPERTY(bool OneDriveLoggedIn READ OneDriveLoggedIn NOTIFY OneDriveLoggedInChanged)
    Q_PROPERTY(bool DropboxLoggedIn READ DropboxLoggedIn NOTIFY DropboxLoggedInChanged)
    Q_PROPERTY(bool GoogleDriveLoggedIn READ GoogleDriveLoggedIn NOTIFY GoogleDriveLoggedInChanged)
    Q_PROPERTY(bool IsBusy READ IsBusy NOTIFY IsBusyChanged)
public:
    // The default argument is an empty pointer, so the object can be made with no services at all.
    explicit SettingsViewModel(std::shared_ptr<SettingsServices> services = {}, QObject* parent = nullptr);
    ~SettingsViewModel() override;

    // QML calls the setter when it assigns the property and reads the getter again after the
    // NOTIFY signal. A value changed without its signal leaves bindings on the old one.
    bool MangaModeByDefault() const;
    void SetMangaModeByDefault(bool value);
    // SmartModeExplanationVisible returns this same value, so a change must announce both
    // properties, or the explanation stays as it was.
    bool SmartMode() const;
    void SetSmartMode(bool value);
    bool AutoCropPages() const;
    void SetAutoCropPages(bool value);
    bool IsVerticalPaging() const;
    void SetIsVerticalPaging(bool value);
    bool AutoRefreshLibrary() const;
    void SetAutoRefreshLibrary(bool value);
    // SmartRenameExplanationVisible follows this value in the same way and has its own signal to
    // raise.
    bool SmartRenameBooks() const;
    void SetSmartRenameBooks(bool value);
    bool SortFoldersFirst() const;
    void SetSortFoldersFirst(bool value);
    bool KeepScreenActiveWhileReading() const;
    void SetKeepScreenActiveWhileReading(bool value);
    bool HideCircularProgressBar() const;
    void SetHideCircularProgressBar(bool value);
    bool ShowHiddenElements() const;
    void SetShowHiddenElements(bool value);
    // Answers from a member of this object, so whatever changes _syncSwitch has to raise
    // SyncEnabledChanged for the switch to follow.
    bool SyncEnabled() const { return _syncSwitch; }
    void SetSyncEnabled(bool value);
    // 0 white, 1 black, -1 another colour.
    int BackgroundColorIndex() const;
    // The getter's -1 stands for no particular colour, so it does not tell the setter what to
    // write.
    void SetBackgroundColorIndex(int index);
    bool SmartModeExplanationVisible() const { return SmartMode(); }
    bool SmartRenameExplanationVisible() const { return SmartRenameBooks(); }
    // Declared CONSTANT, so bindings are never told of a change: the member must have its final
    // value before the page reads it.
    bool LiveTilesAllowed() const { return _liveTilesAllowed; }
    bool LiveTileEnabled() const;
    void SetLiveTileEnabled(bool value);
    bool TransparentTileBackground() const;
    void SetTransparentTileBackground(bool value);
    // The three sign-in flags differ only in the folder type and keep no copy here, so a sign-in
    // or sign-out shows up once the matching signal makes QML read again.
    bool OneDriveLoggedIn() const { return IsLoggedIn(Model::FolderType::OneDrive); }
    bool DropboxLoggedIn() const { return IsLoggedIn(Model::FolderType::Dropbox); }
    bool GoogleDriveLoggedIn() const { return IsLoggedIn(Model::FolderType::GoogleDrive); }
    // With two tasks running the count is 2; when one ends it is 1 and the page is still busy,
    // until it reaches 0.
    bool IsBusy() const { return _running > 0; }

    // These return void, so QML gets no task to wait for.
    Q_INVOKABLE void ClearOneDriveCredentials_Click();
    Q_INVOKABLE void ClearDropboxCredentials_Click();
    Q_INVOKABLE void ClearGoogleDriveCredentials_Click();
    // Asks, then removes the drive's stored sign-in; a failure shows a fixed message that
    // names nothing of the credential.
    QCoro::Task<void> ClearConnectorCredentials(Model::FolderType type, QString popupText, QString popupTitle);
    // The cloud buttons again (after a sign-in elsewhere).
    Q_INVOKABLE void DisplayClearCredentialsButtons();

Q_SIGNALS:
    // None of these signals takes an argument, which is what lets ViewModelBase::OnPropertyChanged
    // raise them from the property's name alone.
    void MangaModeByDefaultChanged();
    void SmartModeChanged();
    void AutoCropPagesChanged();
    void IsVerticalPagingChanged();
    void AutoRefreshLibraryChanged();
    void SmartRenameBooksChanged();
    void SortFoldersFirstChanged();
    void KeepScreenActiveWhileReadingChanged();
    void HideCircularProgressBarChanged();
    void ShowHiddenElementsChanged();
    void SyncEnabledChanged();
    void BackgroundColorIndexChanged();
    void SmartModeExplanationVisibleChanged();
    void SmartRenameExplanationVisibleChanged();
    void LiveTileEnabledChanged();
    void TransparentTileBackgroundChanged();
    void OneDriveLoggedInChanged();
    void DropboxLoggedInChanged();
    void GoogleDriveLoggedInChanged();
    void IsBusyChanged();

private:
    // What has to follow the save. Synchronisation has no entry, as it has its own coroutine,
    // ApplySync.
    enum class SideEffect { None, ClearPageCache, UpdateTile };

    // Writes nothing itself: `apply` changed the record; this announces, saves and acts.
    void Changed(const QString& name, SideEffect effect);
    // The name is taken by value, unlike in Changed: a coroutine's frame keeps a copy, while a
    // reference could dangle after the first suspension.
    QCoro::Task<void> SaveAndAct(QString name, SideEffect effect);
    QCoro::Task<void> ApplySync(bool enable);
    // Takes the task over by value. `what` is a bare pointer, so its text must outlive its use, as
    // a string literal does.
    void Track(QCoro::Task<void> task, const char* what);
    bool IsLoggedIn(Model::FolderType type) const;

    std::shared_ptr<SettingsServices> _services;
    bool _syncSwitch = false;
    bool _liveTilesAllowed = true;
    // A count and not a flag, since pieces of work can overlap; each start needs exactly one
    // matching end.
    int _running = 0;
    // The drives' sign-outs, so that their buttons follow.
    std::vector<Framework::Utils::EventSubscription> _signOuts;
};

} // namespace Quillbeck::Vellix::App::Mvvm
