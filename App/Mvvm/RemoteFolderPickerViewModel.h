#pragma once
#include "Model/Storage/BaseFolder.h"
#include "Model/Storage/IConnector.h"
#include "Mvvm/AsyncRelayCommand.h"
#include "Mvvm/PickerEntryList.h"
#include "Mvvm/ViewModelBase.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace Quillbeck::Vellix::App::Mvvm {

// The remote folder picker: browses one cloud drive through its connector and hands the
// accepted folder to the content page. The way down is kept as a breadcrumb of (path,
// name), so going back shows the parent under its own name; each listing carries a request
// number and a reply that arrives after the user moved on is dropped; a failed listing
// shows its error and can be retried.
class RemoteFolderPickerViewModel : public ViewModelBase
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the remote folder picker")
    Q_PROPERTY(int FolderType READ FolderType WRITE SetFolderType NOTIFY FolderTypeChanged)
    Q_PROPERTY(QString CurrentFolderName READ CurrentFolderName NOTIFY CurrentFolderNameChanged)
    Q_PROPERTY(Quillbeck::Vellix::App::Mvvm::PickerEntryList* Items READ Items NOTIFY ItemsChanged)
    Q_PROPERTY(bool IsLoading READ IsLoading NOTIFY IsLoadingChanged)
    Q_PROPERTY(bool CanValidate READ CanValidate NOTIFY CanValidateChanged)
    Q_PROPERTY(bool CanGoBack READ CanGoBack NOTIFY CanGoBackChanged)
    Q_PROPERTY(bool HasError READ HasError NOTIFY HasErrorChanged)
    Q_PROPERTY(QString ErrorText READ ErrorText NOTIFY ErrorTextChanged)
    Q_PROPERTY(QStringList Breadcrumb READ Breadcrumb NOTIFY BreadcrumbChanged)
    // The way down as one line, shown from two levels on.
    Q_PROPERTY(QString BreadcrumbText READ BreadcrumbText NOTIFY BreadcrumbChanged)
    Q_PROPERTY(QString Color READ Color CONSTANT)
public:
    using AddFolder = std::function<QCoro::Task<void>(Model::Storage::BaseFolderPtr)>;
    using ShowError = std::function<QCoro::Task<void>(QString)>;

    // `addFolder` adds the accepted folder to the library; `showError` reports its failure
    // (the common error dialog unless given).
    RemoteFolderPickerViewModel(std::shared_ptr<Model::Storage::IConnector> connector, AddFolder addFolder,
                                ShowError showError = {}, QObject* parent = nullptr);

    int FolderType() const { return _folderType; }
    void SetFolderType(int value);
    QString CurrentFolderName() const;
    PickerEntryList* Items() const { return _items; }
    bool IsLoading() const { return _isLoading; }
    bool CanValidate() const { return _canValidate; }
    bool CanGoBack() const { return _canGoBack; }
    bool HasError() const { return _hasError; }
    QString ErrorText() const { return _errorText; }
    QStringList Breadcrumb() const;
    QString BreadcrumbText() const;
    QString Color() const;

    // The parent reported by the last listing, and the folder shown (empty at the root).
    QString ParentPath;
    QString CurrentPath;

    // Lists a folder; never fails (a failure shows in HasError and ErrorText).
    QCoro::Task<void> GetFolders(QString folderId, QString clickedItemName);
    // The drive's root, with an empty breadcrumb.
    QCoro::Task<void> Load();
    Q_INVOKABLE void LoadRoot();
    QCoro::Task<void> Open(PickerEntryViewModel* entry);
    QCoro::Task<void> Back();
    QCoro::Task<void> Retry();
    // Closes the picker (CloseRequested) and adds the folder shown; a failure is shown.
    QCoro::Task<void> Accept();
    // The library folder of the folder shown, or nothing at the root or for a local type.
    Model::Storage::BaseFolderPtr BuildFolder() const;

    // For the page: start the actions without awaiting them.
    Q_INVOKABLE void OpenEntry(Quillbeck::Vellix::App::Mvvm::PickerEntryViewModel* entry);
    Q_INVOKABLE void GoBack();
    Q_INVOKABLE void RetryListing();
    Q_INVOKABLE void AcceptFolder();
    Q_INVOKABLE void Cancel() { Q_EMIT CloseRequested(); }

Q_SIGNALS:
    void FolderTypeChanged();
    void CurrentFolderNameChanged();
    void ItemsChanged();
    void IsLoadingChanged();
    void CanValidateChanged();
    void CanGoBackChanged();
    void HasErrorChanged();
    void ErrorTextChanged();
    void BreadcrumbChanged();
    void CloseRequested();

private:
    void SetCurrentFolderName(const QString& value);
    void SetIsLoading(bool value);
    void SetCanValidate(bool value);
    void SetCanGoBack(bool value);
    void SetError(bool hasError, const QString& text);
    void ShowEntries(const QList<Model::Storage::RemoteItemData>& entries);

    struct Crumb
    {
        QString Path;
        QString Name;
    };
    std::shared_ptr<Model::Storage::IConnector> _connector;
    AddFolder _addFolder;
    ShowError _showError;
    int _folderType = 0;
    QString _currentFolderName;
    PickerEntryList* _items;
    bool _isLoading = false;
    bool _canValidate = false;
    bool _canGoBack = false;
    bool _hasError = false;
    QString _errorText;
    std::vector<Crumb> _breadcrumb;
    quint64 _request = 0;
};

} // namespace Quillbeck::Vellix::App::Mvvm
