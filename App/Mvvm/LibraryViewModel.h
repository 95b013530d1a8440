#pragma once
#include "Model/Storage/BaseFolder.h"
#include "Mvvm/BookListViewModel.h"
#include "Mvvm/FolderViewModel.h"

#include <mutex>

namespace Quillbeck::Vellix::App::Mvvm {

// The library as a whole: whether it is empty and searchable, its folders, the recent strip
// of the last books read, the texts of a running refresh, and the page background. It is
// also the tile list of the root shelf. One instance per process.
class LibraryViewModel : public BookListViewModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The library view model is a singleton")
    Q_PROPERTY(bool IsCloudFolderLoading READ IsCloudFolderLoading WRITE SetIsCloudFolderLoading NOTIFY
                   IsCloudFolderLoadingChanged)
    Q_PROPERTY(bool ShowRecentList READ ShowRecentList NOTIFY ShowRecentListChanged)
    Q_PROPERTY(Quillbeck::Vellix::App::Mvvm::ViewModelListModel* RecentList READ RecentList NOTIFY RecentListChanged)
    Q_PROPERTY(Quillbeck::Vellix::App::Mvvm::ViewModelListModel* Folders READ Folders NOTIFY FoldersChanged)
    Q_PROPERTY(bool HasFolders READ HasFolders NOTIFY HasFoldersChanged)
    Q_PROPERTY(bool IsLibraryEmpty READ IsLibraryEmpty WRITE SetIsLibraryEmpty NOTIFY IsLibraryEmptyChanged)
    Q_PROPERTY(bool CanSearch READ CanSearch WRITE SetCanSearch NOTIFY CanSearchChanged)
    Q_PROPERTY(QString ContactingCloudLoadingText READ ContactingCloudLoadingText CONSTANT)
    Q_PROPERTY(QString LoadingTextTitle READ LoadingTextTitle NOTIFY LoadingTextTitleChanged)
    Q_PROPERTY(QString LoadingTextSubtitle READ LoadingTextSubtitle NOTIFY LoadingTextSubtitleChanged)
public:
    static constexpr int MaxRecentBooks = 3;

    // Tests build their own with doubles; the application uses Instance().
    explicit LibraryViewModel(LibraryContextPtr context, QObject* parent = nullptr);
    ~LibraryViewModel() override;

    // The application's instance, over the application's library and settings.
    static LibraryViewModel* Instance();
    // Drops the instance (tests, before the library itself is dropped).
    static void ResetInstance();

    bool IsCloudFolderLoading() const { return _isCloudFolderLoading; }
    void SetIsCloudFolderLoading(bool value);
    bool ShowRecentList() const { return _hasRecentList; }
    void SetShowRecentList(bool value);
    // None when no book is being read.
    ViewModelListModel* RecentList() const { return _recentList; }
    QList<LibraryItemViewModel*> RecentTiles() const;
    ViewModelListModel* Folders() const { return _folders; }
    QList<FolderViewModel*> FolderRows() const;
    bool HasFolders() const { return _folders && !_folders->IsEmpty(); }
    bool IsLibraryEmpty() const { return _isLibraryEmpty; }
    void SetIsLibraryEmpty(bool value);
    bool CanSearch() const { return _canSearch; }
    void SetCanSearch(bool value);
    QString ContactingCloudLoadingText() const;
    QString LoadingTextTitle() const;
    QString LoadingTextSubtitle() const;
    int TotalBooksDiscovered() const { return _totalBooksDiscovered; }
    int TotalShelvesDiscovered() const { return _totalShelvesDiscovered; }

    // A full refresh that does not block the interface (started at launch and resume).
    // Its failure is logged, never passed on.
    QCoro::Task<void> BackgroundRefresh();
    // Builds the library view from the library (the library page is being shown).
    void LoadLibrary(bool alsoReloadBackgroundImage);
    void ReloadLibrary();
    void RefreshFolders();
    QCoro::Task<void> AddFolder(Model::Storage::BaseFolderPtr folder);
    QCoro::Task<void> Refresh();
    QCoro::Task<void> Refresh(QString path);
    QCoro::Task<void> RemoveFolder(std::shared_ptr<Model::Folder> folder);
    QCoro::Task<void> RemoveFolder(FolderViewModel* folder);
    QCoro::Task<void> ReloadBackgroundImage();
    QCoro::Task<void> GetBackgroundImage() override;
    bool IsEmpty() const;
    void ClearItemsList() override;
    // The recent strip after a refresh: same tiles for the same books, in the new order.
    void UpdateRecentList();

    void Instance_UpdateRefresh(const Model::LibraryRefreshUpdatedEventArgs& e);
    void Instance_EndRefresh(const Model::LibraryRefreshEndEventArgs& e);

Q_SIGNALS:
    void IsCloudFolderLoadingChanged();
    void ShowRecentListChanged();
    void RecentListChanged();
    void FoldersChanged();
    void HasFoldersChanged();
    void IsLibraryEmptyChanged();
    void CanSearchChanged();
    void LoadingTextTitleChanged();
    void LoadingTextSubtitleChanged();

protected:
    void OnDispose() override;
    void ApplyRefreshChanges() override;
    QList<LibraryItemViewModel*> ThumbnailTiles() const override;

private:
    void SubscribeLibraryViewEvents();
    void CreateGroups();
    void ClearGroups();
    void RefreshCanSearch();
    void RefreshUnavailableRecentItems();
    std::vector<Model::BookPtr> RecentBooks() const;
    void SetRecentList(ViewModelListModel* list);
    void RaiseLoadingTexts();
    Model::BookPtr ResolveBackgroundBook() const;

    static LibraryViewModel* _instance;
    static std::mutex _lock;

    bool _isCloudFolderLoading = false;
    bool _hasRecentList = false;
    ViewModelListModel* _recentList = nullptr;
    ViewModelListModel* _folders;
    bool _isLibraryEmpty = false;
    bool _canSearch = false;
    Model::LibraryRefreshStatus _refreshStatus = Model::LibraryRefreshStatus::Discovering;
    int _totalBooksDiscovered = 0;
    int _totalShelvesDiscovered = 0;
    bool _isRemoving = false;
    std::vector<Framework::Utils::EventSubscription> _viewSubscriptions;
};

} // namespace Quillbeck::Vellix::App::Mvvm
