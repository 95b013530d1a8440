#pragma once
#include "Model/FolderType.h"
#include "Model/Library.h"
#include "Model/Storage/BaseFolder.h"
#include "Mvvm/FolderViewModel.h"
#include "Mvvm/LibraryViewModel.h"
#include "Mvvm/ViewModelBase.h"

#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

namespace Quillbeck::Vellix::App::Common {
class DialogService;
class PickerService;
}
namespace Quillbeck::Vellix::App::Controls {
class Frame;
}

namespace Quillbeck::Vellix::App::Mvvm {

class LibraryViewModel;
class FolderViewModel;

// What the content-management page does: add a local folder through the folder picker, add
// a cloud folder, remove a folder after a confirmation, and open one book file outside the
// library. Each flow reports its outcome in a dialog; none throws.
class ManageContentViewModel : public ViewModelBase
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the content-management page")
    Q_PROPERTY(bool IsBusy READ IsBusy NOTIFY IsBusyChanged)
    // The library is being changed (not only a picker or a question open).
    Q_PROPERTY(bool IsWorking READ IsWorking NOTIFY IsBusyChanged)
public:
    ManageContentViewModel(LibraryViewModel* library, Common::DialogService* dialogs, Common::PickerService* pickers,
                           Controls::Frame* frame, QObject* parent = nullptr);

    // The page's arrival: a folder-picking request restarts the add flow of its folder type.
    void OnNavigatedTo(const QVariant& parameter);

    // The buttons. A flow that is already running ignores another activation.
    Q_INVOKABLE void AddLocalFolderBtn_Click();
    Q_INVOKABLE void AddOnedriveFolderBtn_Click();
    Q_INVOKABLE void AddDropboxFolderBtn_Click();
    Q_INVOKABLE void AddGoogleDriveFolderBtn_Click();
    Q_INVOKABLE void RemoveFolder_Click(Quillbeck::Vellix::App::Mvvm::FolderViewModel* folder);
    void RemoveFolderById(const QUuid& id);

    QCoro::Task<void> AddLocalFolder();
    // Signs in to the drive; when a credential is held, shows its folder picker and waits for
    // it and for the accepted folder's add. Without one the browser sign-in starts and the
    // redirect brings the user back to this page. A failure to connect is shown; never throws.
    QCoro::Task<void> AddCloudFolder(Model::FolderType type);
    // The picker's accepted folder: must be a cloud folder; any failure shows the cannot-add
    // dialog.
    QCoro::Task<void> AddRemoteFolder(Model::Storage::BaseFolderPtr folder);
    QCoro::Task<void> TryAddFolder(Model::Storage::BaseFolderPtr folder);
    QCoro::Task<void> AskUserForPath();
    QCoro::Task<void> ShowAddFolderFailed(bool folderAdded, bool folderAlreadyExists, int firstSleepMs);
    QCoro::Task<void> RemoveFolder(Model::FolderPtr folder);

    // Lets the user pick one book file and opens it, outside the library, in the reading page.
    static QCoro::Task<void> OpenFile(QPointer<Controls::Frame> frame, Common::DialogService* dialogs,
                                      Common::PickerService* pickers);
    static QCoro::Task<void> ShowOpenFileFailed(int firstSleepMs, Common::DialogService* dialogs);
    // The user's name as the local data folder's path tells it; "..." when it does not.
    static QString UserNameFromDataPath(const QString& path);

    // The frame the flows navigate (known once the page is shown).
    void SetFrame(Controls::Frame* frame) { _frame = frame; }

    bool IsBusy() const { return _busy; }
    bool IsWorking() const { return _working; }

    // The wait before the outcome dialog decides (shortened by tests).
    int OutcomeDelayMs = 300;

Q_SIGNALS:
    void IsBusyChanged();
    // Every flow's end, after its dialogs (tests wait for it).
    void FlowFinished();
    // The last add of a folder accepted in the picker has ended.
    void RemoteAddsFinished();

private:
    void Start(QCoro::Task<void> (ManageContentViewModel::*flow)(), const char* what);
    void SetBusy(bool value);
    QCoro::Task<void> RunGuarded(QCoro::Task<void> flow);
    QCoro::Task<void> AddOnedriveFolder() { return AddCloudFolder(Model::FolderType::OneDrive); }
    QCoro::Task<void> AddDropboxFolder() { return AddCloudFolder(Model::FolderType::Dropbox); }
    QCoro::Task<void> AddGoogleDriveFolder() { return AddCloudFolder(Model::FolderType::GoogleDrive); }

    QPointer<LibraryViewModel> _libraryViewModel;
    Common::DialogService* _dialogs;
    Common::PickerService* _pickers;
    QPointer<Controls::Frame> _frame;
    bool _busy = false;
    bool _working = false;
    // Adds of accepted cloud folders still running (the picker has closed before they end).
    int _remoteAdds = 0;
    void SetWorking(bool value);
};

} // namespace Quillbeck::Vellix::App::Mvvm
