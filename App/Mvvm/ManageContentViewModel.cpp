/*
 * Runs the flows that add a local or cloud folder, remove a folder and open one book file, as
 * coroutines that suspend on pickers, dialogs and library work. A button handler goes through
 * Start or RemoveFolderById, which set the busy flag and hand the flow to RunGuarded; that awaits
 * it, shows a leftover failure and clears the flag. Folders from both kinds of picker meet in
 * TryAddFolder, which changes the library through LibraryAccess and then navigates to the shelf.
 * Because the page can go away during an await, flows keep a QPointer to the view model. OpenFile
 * is static and does not use the busy flag.
 */
#include "Mvvm/ManageContentViewModel.h"

#include "Common/DialogService.h"
#include "Common/FolderPickerNavigationData.h"
#include "Common/NavigationParameters.h"
#include "Common/PickerService.h"
#include "Common/Strings.h"
#include "Common/WindowManager.h"
#include "Controls/Frame.h"
#include "Controls/RemoteFolderPicker.h"
#include "Framework/Utils/Exceptions.h"
#include "Framework/Utils/ThreadHelper.h"
#include "Model/Book.h"
#include "Model/Helpers/ExtensionsHelper.h"
#include "Model/LibraryEventArgs.h"
#include "Model/Storage/LocalFolder.h"
#include "Model/Library.h"
#include "Mvvm/FolderViewModel.h"
#include "Mvvm/LibraryViewModel.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <qcoro/qcorosignal.h>

Q_LOGGING_CATEGORY(lcManageContent, "vellix.managecontent")

namespace Quillbeck::Vellix::App::Mvvm {

using Common::DialogCommand;
using Common::Strings;
using Framework::Utils::ThreadHelper;

// The library view model's folder operations; straight on the library without one (tests of
// the flows alone).
namespace LibraryAccess {
// Callers pass a QPointer that converts to a raw pointer at the call, so a view model destroyed
// earlier arrives as null and the folder goes straight to the library.
QCoro::Task<void> AddFolder(LibraryViewModel* library, Model::Storage::BaseFolderPtr folder)
{
    if (library)
        co_await library->AddFolder(std::move(folder));
    else
        co_await Model::Library::Instance().AddFolderToLibrary(std::move(folder));
}
// The view model takes the folder itself while the library takes its Id, so the folder must not be
// null on the direct path.
QCoro::Task<void> RemoveFolder(LibraryViewModel* library, Model::FolderPtr folder)
{
    if (library)
        co_await library->RemoveFolder(std::move(folder));
    else
        co_await Model::Library::Instance().RemoveFolderFromLibrary(folder->Id);
}
// The indicator belongs to the view model, so without one this does nothing.
void SetIsRefreshing(LibraryViewModel* library, bool value)
{
    if (library)
        library->SetIsRefreshing(value);
}
void RefreshFolders(LibraryViewModel* library)
{
    if (library)
        library->RefreshFolders();
}
} // namespace LibraryAccess

namespace {

// A dialog with the platform's one close command. (No braced temporaries inside co_await.)
QCoro::Task<QString> Message(Common::DialogService* dialogs, QString content, QString title)
{
    QList<DialogCommand> commands;
    co_return co_await dialogs->ShowAsync(std::move(content), std::move(title), std::move(commands));
}

} // namespace

ManageContentViewModel::ManageContentViewModel(LibraryViewModel* library, Common::DialogService* dialogs,
                                               Common::PickerService* pickers, Controls::Frame* frame,
                                               QObject* parent)
    : ViewModelBase(parent), _libraryViewModel(library), _dialogs(dialogs), _pickers(pickers), _frame(frame)
{
}

// An ordinary visit carries no picking request and leaves the page idle. The request goes through
// the button handlers, so it is dropped like a tap when a flow is already running.
void ManageContentViewModel::OnNavigatedTo(const QVariant& parameter)
{
    if (!parameter.canConvert<Common::FolderPickerNavigationData>())
        return;
    // The stored value is cast to the enum; one that matches no case starts nothing.
    switch (static_cast<Model::FolderType>(parameter.value<Common::FolderPickerNavigationData>().FolderType)) {
    case Model::FolderType::Dropbox: AddDropboxFolderBtn_Click(); break;
    case Model::FolderType::GoogleDrive: AddGoogleDriveFolderBtn_Click(); break;
    case Model::FolderType::OneDrive: AddOnedriveFolderBtn_Click(); break;
    case Model::FolderType::Local: AddLocalFolderBtn_Click(); break;
    }
}

// IsWorking has no signal of its own: both properties notify through IsBusyChanged, so this must
// emit it too.
void ManageContentViewModel::SetWorking(bool value)
{
    if (_working == value)
        return;
    _working = value;
    Q_EMIT IsBusyChanged();
}

void ManageContentViewModel::SetBusy(bool value)
{
    if (_busy == value)
        return;
    _busy = value;
    Q_EMIT IsBusyChanged();
}

// Awaits the flow and is the last stop for its exceptions, which would otherwise end in a task
// nobody awaits.
QCoro::Task<void> ManageContentViewModel::RunGuarded(QCoro::Task<void> flow)
{
    QPointer<ManageContentViewModel> self(this);
    // C++ forbids co_await inside a catch handler, so the text is carried out of the handler and
    // the dialog is shown afterwards. The other flows use a flag or an exception_ptr for the same
    // reason.
    QString failure;
    try {
        co_await std::move(flow);
    } catch (const std::exception& error) {
        // The flows report their own failures; anything left is a fault of ours.
        qCWarning(lcManageContent) << "Content flow failed:" << error.what();
        failure = QString::fromUtf8(error.what());
    }
    if (!failure.isEmpty() && self && _dialogs)
        co_await _dialogs->ShowGenericErrorAsync(failure);
    // The flag falls only after the error dialog has closed, so a tap behind the dialog starts
    // nothing. It also falls before FlowFinished, so a listener can start the next flow at once.
    if (self) {
        self->SetBusy(false);
        Q_EMIT self->FlowFinished();
    }
}

void ManageContentViewModel::Start(QCoro::Task<void> (ManageContentViewModel::*flow)(), const char* what)
{
    // One activation path: a second tap, or a click and a tap of one press, while a flow runs
    // must not open a second picker.
    if (_busy) {
        qCInfo(lcManageContent) << "Ignored while busy:" << what;
        return;
    }
    // This must come before the flow is called. A QCoro task runs at once up to its first
    // suspension, so a flow that ends without suspending has already cleared the flag when
    // RunGuarded returns; setting it later would leave the buttons blocked.
    SetBusy(true);
    ThreadHelper::FireAndForget(RunGuarded((this->*flow)()), what);
}

void ManageContentViewModel::AddLocalFolderBtn_Click()
{
    Start(&ManageContentViewModel::AddLocalFolder, "add local folder");
}

void ManageContentViewModel::AddOnedriveFolderBtn_Click()
{
    Start(&ManageContentViewModel::AddOnedriveFolder, "add OneDrive folder");
}

void ManageContentViewModel::AddDropboxFolderBtn_Click()
{
    Start(&ManageContentViewModel::AddDropboxFolder, "add Dropbox folder");
}

void ManageContentViewModel::AddGoogleDriveFolderBtn_Click()
{
    Start(&ManageContentViewModel::AddGoogleDriveFolder, "add Google Drive folder");
}

void ManageContentViewModel::RemoveFolder_Click(FolderViewModel* folder)
{
    if (folder && folder->Folder())
        RemoveFolderById(folder->Folder()->Id);
}

// Looks the folder up in the library's current list, so an id that has been removed in the
// meantime, or was never there, does nothing and does not set the busy flag.
void ManageContentViewModel::RemoveFolderById(const QUuid& id)
{
    if (_busy)
        return;
    const auto& folders = Model::Library::Instance().Folders;
    const auto found = std::find_if(folders.begin(), folders.end(), [&](const auto& f) { return f && f->Id == id; });
    if (found == folders.end())
        return;
    SetBusy(true);
    // RemoveFolder takes its folder by value, so the coroutine holds its own handle and does not
    // depend on the iterator while the question is open.
    ThreadHelper::FireAndForget(RunGuarded(RemoveFolder(*found)), "remove folder");
}

// A cancelled picker ends the flow silently. TryAddFolder reports a failed library add itself, so
// the dialog at the end covers what goes wrong around it, such as the picker throwing.
QCoro::Task<void> ManageContentViewModel::AddLocalFolder()
{
    QPointer<ManageContentViewModel> self(this);
    bool failed = false;
    try {
        const Common::PickedLocation picked = co_await _pickers->PickFolderAsync();
        if (!self || !picked.Picked)
            co_return;
        auto folder = std::make_shared<Model::Storage::LocalFolder>(picked.LocalPath);
        co_await TryAddFolder(std::move(folder));
    } catch (const std::exception& error) {
        qCWarning(lcManageContent) << "Adding a local folder failed:" << error.what();
        failed = true;
    }
    if (failed && self)
        co_await Message(_dialogs, Strings::Get("Library_CantAddFolderDesc"),
                                     Strings::Get("Library_CantAddFolderTitle"));
}

// Shared by the three drives; the type selects which one the picker asks. Unlike the local flow it
// rethrows a failure after tidying up, and RunGuarded then logs and shows it.
QCoro::Task<void> ManageContentViewModel::AddCloudFolder(Model::FolderType type)
{
    QPointer<ManageContentViewModel> self(this);
    // "Contacting the drive" shows while the drive is asked (under the picker once it is
    // open), until a folder is chosen or the flow ends (no sign-in yet, a failure).
    QPointer<LibraryViewModel> library = _libraryViewModel;
    if (library)
        library->SetIsCloudFolderLoading(true);
    // Handed to the picker to be called with the accepted folder. It takes the loading indicator
    // down first, because from then on the working state describes what is happening.
    Controls::RemoteFolderPicker::AddFolder add = [self](Model::Storage::BaseFolderPtr folder) -> QCoro::Task<void> {
        if (!self)
            co_return;
        if (self->_libraryViewModel && self->_libraryViewModel->IsCloudFolderLoading())
            self->_libraryViewModel->SetIsCloudFolderLoading(false);
        // Counted before the first await, so the check at the end of AddCloudFolder sees the add
        // even if the picker's own task finishes first. With two adds running the count goes 2, 1,
        // 0 and the signal comes once, at 0.
        ++self->_remoteAdds;
        co_await self->AddRemoteFolder(std::move(folder));
        if (self && --self->_remoteAdds == 0)
            Q_EMIT self->RemoteAddsFinished();
    };
    auto flow = Controls::RemoteFolderPicker::AddCloudFolder(static_cast<int>(type), Common::WindowManager::Window(),
                                                             std::move(add));
    // Keeps the exception with its original type, so the indicator is cleared on success and
    // failure alike before it is thrown on.
    std::exception_ptr failure;
    try {
        co_await std::move(flow);
    } catch (...) {
        failure = std::current_exception();
    }
    if (library && library->IsCloudFolderLoading())
        library->SetIsCloudFolderLoading(false);
    if (failure)
        std::rethrow_exception(failure);
    // The picker closes before the accepted folder is in the library: the flow (and the
    // buttons' busy state) lasts until it is.
    if (self && self->_remoteAdds > 0) {
        auto added = qCoro(self.data(), &ManageContentViewModel::RemoteAddsFinished);
        co_await std::move(added);
    }
}

QCoro::Task<void> ManageContentViewModel::AddRemoteFolder(Model::Storage::BaseFolderPtr folder)
{
    QPointer<ManageContentViewModel> self(this);
    bool failed = false;
    try {
        // A null folder is given the Local type, so the check below rejects it together with real
        // local folders and no separate null case is needed.
        const auto type = folder ? folder->GetFolderType() : Model::FolderType::Local;
        if (type != Model::FolderType::OneDrive && type != Model::FolderType::Dropbox
            && type != Model::FolderType::GoogleDrive)
            throw Framework::Utils::ArgumentException("folder must be DropboxFolder/OneDriveFolder/GoogleDriveFolder",
                                                      "folder");
        co_await TryAddFolder(std::move(folder));
    } catch (const std::exception& error) {
        qCWarning(lcManageContent) << "Adding a cloud folder failed:" << error.what();
        failed = true;
    }
    if (failed && self)
        co_await Message(_dialogs, Strings::Get("Library_CantAddFolderDesc"), Strings::Get("Library_CantAddFolderTitle"));
}

// Ends in one of three outcomes: added, already present, or failed for another reason. The last
// two are told apart only to choose the dialog; refreshing and navigating follow in each case.
QCoro::Task<void> ManageContentViewModel::TryAddFolder(Model::Storage::BaseFolderPtr folder)
{
    QPointer<ManageContentViewModel> self(this);
    // A local folder without a path cannot be added, so the user gets an explanation instead, and
    // neither the working state nor the library is touched.
    if (folder && folder->GetFolderType() == Model::FolderType::Local && folder->Path.isEmpty()) {
        co_await AskUserForPath();
        co_return;
    }
    bool added = false;
    bool alreadyPresent = false;
    SetWorking(true);
    try {
        co_await LibraryAccess::AddFolder(_libraryViewModel, std::move(folder));
        added = true;
    } catch (const Model::FolderAlreadyPresentException&) {
        alreadyPresent = true;
    } catch (const std::exception& error) {
        qCWarning(lcManageContent) << "The folder could not be added:" << error.what();
    }
    // Every failure ends the refresh indicator, not only the "already present" one: a scan
    // that failed half-way would otherwise leave the page spinning.
    if (!self)
        co_return;
    SetWorking(false);
    if (!added)
        LibraryAccess::SetIsRefreshing(_libraryViewModel, false);
    // Called on success too, where it only waits: with the default delay an added folder pauses
    // 300 ms and shows no dialog before the shelf opens.
    co_await ShowAddFolderFailed(added, alreadyPresent, OutcomeDelayMs);
    if (!self)
        co_return;
    LibraryAccess::RefreshFolders(_libraryViewModel);
    if (_frame)
        _frame->Navigate(Common::PageNames::Shelf);
}

QCoro::Task<void> ManageContentViewModel::AskUserForPath()
{
    const QString userName =
        UserNameFromDataPath(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation));
    const QString content = Strings::Format(Strings::Get("Library_UnableToAddFolderDesc"), QStringList{userName});
    co_await Message(_dialogs, content, Strings::Get("Library_UnableToAddFolder"));
}

// Empty parts are skipped, so "/home/reader/.local/share" splits into "home", "reader", ".local",
// "share"; "home" is at 0 and the result is "reader". A path that ends at "home" has no next part
// and gives the placeholder.
QString ManageContentViewModel::UserNameFromDataPath(const QString& path)
{
    // "/home/<user>/..." on Linux; anything else keeps the neutral placeholder.
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const int home = int(parts.indexOf(QStringLiteral("home")));
    if (home >= 0 && home + 1 < parts.size())
        return parts[home + 1];
    return QStringLiteral("...");
}

// A firstSleepMs of zero or less skips the wait. folderAdded is tested first, so
// folderAlreadyExists matters only when the add did not succeed.
QCoro::Task<void> ManageContentViewModel::ShowAddFolderFailed(bool folderAdded, bool folderAlreadyExists,
                                                              int firstSleepMs)
{
    if (firstSleepMs > 0)
        co_await ThreadHelper::Sleep(firstSleepMs);
    if (folderAdded)
        co_return;
    if (folderAlreadyExists)
        co_await Message(_dialogs, Strings::Get("Library_FolderAlreadyExistsDesc"),
                                     Strings::Get("Library_FolderAlreadyExistsTitle"));
    else
        co_await Message(_dialogs, Strings::Get("Library_CantAddFolderDesc"), Strings::Get("Library_CantAddFolderTitle"));
}

// The working state starts after the confirmation, so IsWorking stays false while the question is
// open.
QCoro::Task<void> ManageContentViewModel::RemoveFolder(Model::FolderPtr folder)
{
    QPointer<ManageContentViewModel> self(this);
    QString failure;
    try {
        QList<DialogCommand> commands{{Strings::Get("Library_ConfirmRemoveFolderYes"), QStringLiteral("0")},
                                      {Strings::Get("Library_ConfirmRemoveFolderNo"), QStringLiteral("1")}};
        const QString chosen = co_await _dialogs->ShowAsync(Strings::Get("Library_ConfirmRemoveFolder"),
                                                            Strings::Get("Library_ConfirmRemoveFolderTitle"), commands);
        // The answer is the id of the chosen command: "0" is yes, and anything else counts as no.
        if (chosen != QLatin1String("0") || !self)
            co_return;
        SetWorking(true);
        co_await LibraryAccess::RemoveFolder(_libraryViewModel, folder);
    } catch (const std::exception& error) {
        qCWarning(lcManageContent) << "Removing a folder failed:" << error.what();
        failure = QString::fromUtf8(error.what());
    }
    if (!self)
        co_return;
    SetWorking(false);
    if (failure.isEmpty())
        co_return;
    co_await _dialogs->ShowGenericErrorAsync(failure);
    if (self)
        LibraryAccess::SetIsRefreshing(self->_libraryViewModel, false);
}

namespace {

// Blocking, for the pool: the file must be a readable book file.
QString CheckBookFile(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable())
        throw Framework::Utils::FileNotFoundException("Not a readable file: " + info.fileName().toStdString());
    if (!Model::Helpers::ExtensionsHelper::IsComicBook(info.fileName()))
        throw Framework::Utils::NotSupportedException("Not a book file: " + info.fileName().toStdString());
    return info.absoluteFilePath();
}

} // namespace

// Static, so there is no view model to test after an await. The frame is a QPointer and may vanish
// meanwhile, in which case the book is not shown; the two services are raw pointers and must
// outlive the flow.
QCoro::Task<void> ManageContentViewModel::OpenFile(QPointer<Controls::Frame> frame, Common::DialogService* dialogs,
                                                   Common::PickerService* pickers)
{
    bool failed = false;
    try {
        QStringList extensions = Model::Helpers::ExtensionsHelper::GetComicBookExtensions();
        const Common::PickedLocation picked = co_await pickers->PickFileAsync(std::move(extensions));
        if (!picked.Picked)
            co_return;
        // A picked file may come without a local path; throwing sends it down the common failure
        // route.
        if (picked.LocalPath.isEmpty())
            throw Framework::Utils::NotSupportedException("The file has no local path");
        // The file checks touch the disk, so they run on the pool and do not hold up the UI.
        const QString path = co_await ThreadHelper::RunOnPool(&CheckBookFile, picked.LocalPath);
        auto book = Model::Book::CreateIsolatedFromFile(path);
        if (frame)
            frame->Navigate(Common::PageNames::Read, QVariant::fromValue(book));
    } catch (const std::exception& error) {
        qCWarning(lcManageContent) << "Opening a file failed:" << error.what();
        failed = true;
    }
    if (!failed)
        co_return;
    // The failure dialog gets two tries: -1 shows it without waiting, and if that throws, a second
    // try follows after 500 ms. A second failure is only logged.
    bool shown = false;
    try {
        co_await ShowOpenFileFailed(-1, dialogs);
        shown = true;
    } catch (const std::exception& error) {
        qCWarning(lcManageContent) << "The open-file failure could not be shown:" << error.what();
    }
    if (shown)
        co_return;
    try {
        co_await ShowOpenFileFailed(500, dialogs);
    } catch (const std::exception& error) {
        qCWarning(lcManageContent) << "The open-file failure could not be shown again:" << error.what();
    }
}

QCoro::Task<void> ManageContentViewModel::ShowOpenFileFailed(int firstSleepMs, Common::DialogService* dialogs)
{
    if (firstSleepMs > 0)
        co_await ThreadHelper::Sleep(firstSleepMs);
    co_await Message(dialogs, Strings::Get("Library_CantOpenFileDesc"), Strings::Get("Library_CantOpenFileTitle"));
}

} // namespace Quillbeck::Vellix::App::Mvvm
