/*
 * Lets the user walk through the folders of a cloud drive and pick one. Load, Open, Back and Retry
 * each settle on a target from the breadcrumb and pass it to GetFolders, which lists it and keeps
 * only the answer to the latest request. The breadcrumb holds the way from the root, and an empty
 * one means the root itself. Accept builds a folder from the current place, asks for the picker to
 * be closed and then has the folder added. The void methods at the end start these coroutines for
 * callers that cannot await them.
 */
#include "Mvvm/RemoteFolderPickerViewModel.h"

#include "Common/DialogService.h"
#include "Common/Strings.h"
#include "Framework/Utils/ThreadHelper.h"
#include "Model/Storage/Dropbox/DropboxFolder.h"
#include "Model/Storage/GoogleDrive/GoogleDriveFolder.h"
#include "Model/Storage/OneDrive/OneDriveFolder.h"

#include <QCollator>
#include <QLoggingCategory>
#include <QPointer>

#include <algorithm>

namespace Quillbeck::Vellix::App::Mvvm {

Q_LOGGING_CATEGORY(lcPicker, "vellix.picker")

using Framework::Utils::ThreadHelper;
using DriveType = Model::FolderType;

namespace {
// Used when the creator supplies no way of showing errors. The message is taken by value, so the
// coroutine owns it while the dialog is open.
QCoro::Task<void> ShowGenericError(QString message)
{
    co_await Common::DialogService::Instance()->ShowGenericErrorAsync(std::move(message));
}
} // namespace

RemoteFolderPickerViewModel::RemoteFolderPickerViewModel(std::shared_ptr<Model::Storage::IConnector> connector,
                                                         AddFolder addFolder, ShowError showError, QObject* parent)
    : ViewModelBase(parent),
      _connector(std::move(connector)),
      _addFolder(std::move(addFolder)),
      _showError(showError ? std::move(showError) : ShowError(ShowGenericError)),
      _items(new PickerEntryList(this))
{
    // A missing connector is accepted here; GetFolders later shows it as a failed listing.
    if (_connector)
        _folderType = static_cast<int>(_connector->GetFolderType());
}

// Like the setters below, it stays silent when the value is unchanged, and otherwise announces the
// change both as a Qt signal and by property name.
void RemoteFolderPickerViewModel::SetFolderType(int value)
{
    if (_folderType == value)
        return;
    _folderType = value;
    Q_EMIT FolderTypeChanged();
    OnPropertyChanged(QStringLiteral("FolderType"));
}

// At the root, where there may be no folder name, the name of the drive stands in. A type other
// than the three drives gives an empty text.
QString RemoteFolderPickerViewModel::CurrentFolderName() const
{
    if (!_currentFolderName.isEmpty())
        return _currentFolderName;
    switch (static_cast<DriveType>(_folderType)) {
    case DriveType::OneDrive:
        return QStringLiteral("OneDrive");
    case DriveType::Dropbox:
        return QStringLiteral("Dropbox");
    case DriveType::GoogleDrive:
        return QStringLiteral("GoogleDrive");
    default:
        return QString();
    }
}

QStringList RemoteFolderPickerViewModel::Breadcrumb() const
{
    QStringList names;
    for (const Crumb& crumb : _breadcrumb)
        names << crumb.Name;
    return names;
}

// A single level is left out, since the name of the current folder already says it. With A and B
// in the breadcrumb the text is "A › B".
QString RemoteFolderPickerViewModel::BreadcrumbText() const
{
    const QStringList names = Breadcrumb();
    return names.size() > 1 ? names.join(QStringLiteral(" \u203a ")) : QString();
}

QString RemoteFolderPickerViewModel::Color() const
{
    return _connector ? _connector->GetColor() : QString();
}

void RemoteFolderPickerViewModel::SetCurrentFolderName(const QString& value)
{
    if (_currentFolderName == value)
        return;
    _currentFolderName = value;
    Q_EMIT CurrentFolderNameChanged();
    OnPropertyChanged(QStringLiteral("CurrentFolderName"));
}

void RemoteFolderPickerViewModel::SetIsLoading(bool value)
{
    if (_isLoading == value)
        return;
    _isLoading = value;
    Q_EMIT IsLoadingChanged();
    OnPropertyChanged(QStringLiteral("IsLoading"));
}

void RemoteFolderPickerViewModel::SetCanValidate(bool value)
{
    if (_canValidate == value)
        return;
    _canValidate = value;
    Q_EMIT CanValidateChanged();
    OnPropertyChanged(QStringLiteral("CanValidate"));
}

void RemoteFolderPickerViewModel::SetCanGoBack(bool value)
{
    if (_canGoBack == value)
        return;
    _canGoBack = value;
    Q_EMIT CanGoBackChanged();
    OnPropertyChanged(QStringLiteral("CanGoBack"));
}

// The text is set before the flag, so whoever reacts to HasError finds the matching message. Each
// of the two is announced only if it changed.
void RemoteFolderPickerViewModel::SetError(bool hasError, const QString& text)
{
    if (_errorText != text) {
        _errorText = text;
        Q_EMIT ErrorTextChanged();
        OnPropertyChanged(QStringLiteral("ErrorText"));
    }
    if (_hasError != hasError) {
        _hasError = hasError;
        Q_EMIT HasErrorChanged();
        OnPropertyChanged(QStringLiteral("HasError"));
    }
}

void RemoteFolderPickerViewModel::ShowEntries(const QList<Model::Storage::RemoteItemData>& entries)
{
    std::vector<PickerEntryViewModel*> rows;
    rows.reserve(static_cast<size_t>(entries.size()));
    for (const auto& entry : entries)
        rows.push_back(new PickerEntryViewModel(entry));
    QCollator collator{QLocale()};
    // Folders come before files, and each group follows the alphabet of the user's locale. Entries
    // with equal names keep the order in which the drive listed them, because the sort is stable.
    std::stable_sort(rows.begin(), rows.end(), [&](PickerEntryViewModel* a, PickerEntryViewModel* b) {
        if (a->IsFolder() != b->IsFolder())
            return a->IsFolder();
        return collator.compare(a->Name(), b->Name()) < 0;
    });
    _items->Reset(std::move(rows));
    Q_EMIT ItemsChanged();
    OnPropertyChanged(QStringLiteral("Items"));
}

// The one way to change the listing. An empty id stands for the root, which can neither be
// accepted nor left backwards. The old rows and any error go at once, before the drive answers. A
// failure ends up in the error text, not with the caller.
QCoro::Task<void> RemoteFolderPickerViewModel::GetFolders(QString folderId, QString clickedItemName)
{
    // Numbers the requests so that a late answer can be told apart. If request 1 is still
    // travelling when the user opens another folder as request 2, the answer to 1 is dropped and
    // the loading state stays on for 2.
    const quint64 request = ++_request;
    SetCanValidate(!folderId.isEmpty());
    SetCanGoBack(!folderId.isEmpty());
    CurrentPath = folderId;
    ShowEntries({});
    SetError(false, QString());
    SetIsLoading(true);
    SetCurrentFolderName(clickedItemName);
    QPointer<RemoteFolderPickerViewModel> self(this);
    Model::Storage::RemoteFolderData data;
    QString failure;
    try {
        // Thrown inside the try block so that a missing connector takes the same path to the user
        // as a failed listing.
        if (!_connector)
            throw std::runtime_error("No cloud drive.");
        auto listing = _connector->GetFolderContent(folderId, clickedItemName);
        data = co_await std::move(listing);
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
        // An empty text means success further down, so an exception without a message needs a
        // substitute.
        if (failure.isEmpty())
            failure = QStringLiteral("unknown failure");
    }
    // Closed, or the user went elsewhere while this one travelled.
    if (!self || request != _request)
        co_return;
    SetIsLoading(false);
    if (!failure.isEmpty()) {
        qCWarning(lcPicker) << "Listing a cloud folder failed:" << failure;
        SetError(true, Common::Strings::Get("Picker_ListingFailed") + QLatin1Char('\n') + failure);
        co_return;
    }
    // The name the user clicked wins; the name from the drive serves when there was none, as at
    // the root.
    SetCurrentFolderName(clickedItemName.isEmpty() ? data.CurrentFolderName : clickedItemName);
    ParentPath = data.ParentPath;
    ShowEntries(data.Entries);
}

QCoro::Task<void> RemoteFolderPickerViewModel::Load()
{
    _breadcrumb.clear();
    Q_EMIT BreadcrumbChanged();
    co_await GetFolders(QString(), QString());
}

QCoro::Task<void> RemoteFolderPickerViewModel::Open(PickerEntryViewModel* entry)
{
    // Files are listed too, but opening one does nothing.
    if (!entry || !entry->IsFolder())
        co_return;
    // Copied before GetFolders empties the list the entry belongs to; the entry must not be used
    // after that.
    const QString path = entry->Path();
    const QString name = entry->Name();
    // Recorded before the listing, so that Retry finds this folder again if the listing fails.
    _breadcrumb.push_back(Crumb{path, name});
    Q_EMIT BreadcrumbChanged();
    co_await GetFolders(path, name);
}

// Goes by the breadcrumb and not by ParentPath. From A then B, removing B lists A; removing A
// leaves an empty crumb, whose empty path lists the root. At the root nothing happens.
QCoro::Task<void> RemoteFolderPickerViewModel::Back()
{
    if (_breadcrumb.empty())
        co_return;
    _breadcrumb.pop_back();
    Q_EMIT BreadcrumbChanged();
    const Crumb target = _breadcrumb.empty() ? Crumb{} : _breadcrumb.back();
    co_await GetFolders(target.Path, target.Name);
}

// Lists the last place in the breadcrumb again, or the root if it is empty, and leaves the
// breadcrumb as it is.
QCoro::Task<void> RemoteFolderPickerViewModel::Retry()
{
    const Crumb target = _breadcrumb.empty() ? Crumb{} : _breadcrumb.back();
    co_await GetFolders(target.Path, target.Name);
}

// Returns null at the root and for a type that is not one of the three drives; Accept then does
// nothing. Dropbox gets by with the path, while the other two also take the name the user clicked.
Model::Storage::BaseFolderPtr RemoteFolderPickerViewModel::BuildFolder() const
{
    if (_breadcrumb.empty() || CurrentPath.isEmpty())
        return nullptr;
    const QString name = _breadcrumb.back().Name;
    switch (static_cast<DriveType>(_folderType)) {
    case DriveType::OneDrive:
        return std::make_shared<Model::Storage::OneDriveFolder>(CurrentPath, name);
    case DriveType::Dropbox:
        return std::make_shared<Model::Storage::DropboxFolder>(CurrentPath);
    case DriveType::GoogleDrive:
        return std::make_shared<Model::Storage::GoogleDriveFolder>(CurrentPath, name);
    default:
        return nullptr;
    }
}

QCoro::Task<void> RemoteFolderPickerViewModel::Accept()
{
    // Nothing is accepted while a listing is under way or at the root.
    if (!_canValidate || _isLoading)
        co_return;
    Model::Storage::BaseFolderPtr folder = BuildFolder();
    if (!folder)
        co_return;
    // Closing may destroy the picker while the folder is still being added. The callbacks are
    // copied first, and after the signal no member is used.
    AddFolder add = _addFolder;
    ShowError show = _showError;
    Q_EMIT CloseRequested();
    QString failure;
    try {
        if (add)
            co_await add(std::move(folder));
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    // The error is shown out here because C++ does not allow co_await inside a catch block.
    if (!failure.isEmpty()) {
        qCWarning(lcPicker) << "Adding the cloud folder failed:" << failure;
        co_await show(failure);
    }
}

void RemoteFolderPickerViewModel::LoadRoot()
{
    ThreadHelper::FireAndForget(Load(), "listing a cloud drive");
}

void RemoteFolderPickerViewModel::OpenEntry(PickerEntryViewModel* entry)
{
    ThreadHelper::FireAndForget(Open(entry), "opening a cloud folder");
}

void RemoteFolderPickerViewModel::GoBack()
{
    ThreadHelper::FireAndForget(Back(), "going back in the cloud folder picker");
}

void RemoteFolderPickerViewModel::RetryListing()
{
    ThreadHelper::FireAndForget(Retry(), "listing a cloud folder again");
}

void RemoteFolderPickerViewModel::AcceptFolder()
{
    ThreadHelper::FireAndForget(Accept(), "adding a cloud folder");
}

} // namespace Quillbeck::Vellix::App::Mvvm
