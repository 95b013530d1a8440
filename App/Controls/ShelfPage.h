#pragma once
#include "Controls/BookListPage.h"
#include "Framework/Utils/Event.h"
#include "Model/Shelf.h"
#include "Mvvm/LibraryViewModel.h"
#include "Mvvm/ManageContentViewModel.h"
#include "Mvvm/ShelfViewModel.h"

#include <QPointer>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <vector>

namespace Quillbeck::Vellix::App::Controls {

// The shelf page ("Shelf"): one shelf of the library as a grid of tiles, the name of the
// current smart view and its menu, the empty-library panel, and the command bar of the
// selection. Its view is ShelfPage.qml.
class ShelfPage : public BookListPage
{
    Q_OBJECT
    QML_NAMED_ELEMENT(ShelfPageCode)
    Q_PROPERTY(Quillbeck::Vellix::App::Mvvm::ShelfViewModel* ViewModel READ ViewModel CONSTANT)
    Q_PROPERTY(Quillbeck::Vellix::App::Mvvm::ManageContentViewModel* Content READ Content CONSTANT)
    // The library as a whole: its recent strip above the root's tiles, its cloud-loading text.
    Q_PROPERTY(Quillbeck::Vellix::App::Mvvm::LibraryViewModel* Library READ LibraryView CONSTANT)
    Q_PROPERTY(bool IsRootShelf READ IsRootShelf NOTIFY ArrivalChanged)
    Q_PROPERTY(bool ShowEmptyLibrary READ ShowEmptyLibrary NOTIFY ArrivalChanged)
    Q_PROPERTY(QString ShelfTitle READ ShelfTitle NOTIFY ArrivalChanged)
    Q_PROPERTY(bool HasFolders READ HasFolders NOTIFY ArrivalChanged)
    Q_PROPERTY(double ScrollOffset READ ScrollOffset WRITE SetScrollOffset NOTIFY ScrollOffsetChanged)
public:
    // Wait before the thumbnails of the shown shelf are made.
    static constexpr int ThumbnailsDelayMs = 1500;

    explicit ShelfPage(QQuickItem* parent = nullptr);
    ~ShelfPage() override;

    // Hooks of the review reminder and the warnings feed, awaited on arrival when set.
    static std::function<QCoro::Task<void>()> RemindReviewHook;
    static std::function<QCoro::Task<void>()> ShowWarningsHook;

    void OnNavigatedTo(const NavigationEventArgs& e) override;
    void OnNavigatedFrom(const NavigationEventArgs& e) override;

    // After a background refresh with changes (the main page asks).
    Q_INVOKABLE void ReloadCurrentShelf();
    QCoro::Task<void> Reload();
    // Reading statuses changed elsewhere.
    void SynchronizeView(const std::vector<Model::BookPtr>& itemsToUpdate);

    void UpdateCommandBar() override;
    void UpdateCommandBarWidth(double width) override;
    void UpdateCommandBarSeparators();
    void EditBackStack(const Model::ShelfPtr& shelf);
    QCoro::Task<void> SelectSmartViewAsync(int viewType);
    // The tiles have arrived: the view scrolls to the memorised offset once.
    Q_INVOKABLE void ItemsShown();

    Mvvm::ShelfViewModel* ViewModel() const { return _viewModel; }
    Mvvm::ManageContentViewModel* Content() const { return _content; }
    Mvvm::LibraryViewModel* LibraryView() const { return _library; }
    bool IsRootShelf() const { return _isRootShelf; }
    bool ShowEmptyLibrary() const { return _showEmptyLibrary; }
    QString ShelfTitle() const;
    bool HasFolders() const;
    double ScrollOffset() const { return _scrollOffset; }
    void SetScrollOffset(double value);
    bool ThumbnailsPending() const { return _thumbnailsTimer.isActive(); }

    int ArrivalsFinished = 0;

Q_SIGNALS:
    void ArrivalChanged();
    void ScrollOffsetChanged();
    // The view sets its grid to this offset without animation.
    void RestoreScrollOffsetRequested(double offset);
    void ArrivalFinished();

protected:
    QList<Mvvm::LibraryItemViewModel*> AllItems() const override;
    void ItemClick(Mvvm::LibraryItemViewModel* vm) override;
    QCoro::Task<void> RunCommand(QString element) override;
    QCoro::Task<void> RunContextCommand(QString key) override;
    void SelectSmartView(int viewType) override;
    void BuildContextMenu() override;

private:
    QCoro::Task<void> Arrive(QVariant parameter);
    QCoro::Task<void> OpenItem(QPointer<Mvvm::LibraryItemViewModel> vm);
    QCoro::Task<void> SetFavorite(bool favorite);
    QCoro::Task<void> MarkRead(bool read);
    QCoro::Task<void> Hide(bool hide);
    QCoro::Task<void> Hide_Click();
    QCoro::Task<void> Refresh(bool partial);
    QCoro::Task<void> SetAsBackground(bool set);
    QCoro::Task<void> PinUnpin();
    QCoro::Task<void> KidsCorner();
    void InitializeSmartView();
    void StartThumbnailsGeneration();
    void EndThumbnailsGeneration();
    void MemorizeScrollOffset();
    Model::ShelfPtr ShownShelf() const;
    Model::ShelfPtr FindShelfAgain() const;

    QPointer<Mvvm::ShelfViewModel> _viewModel;
    QPointer<Mvvm::ManageContentViewModel> _content;
    QPointer<Mvvm::LibraryViewModel> _library;
    Model::ShelfPtr _shelf;
    QString _shelfPath;
    bool _isRootShelf = false;
    bool _showEmptyLibrary = false;
    bool _scrollRestored = false;
    double _scrollOffset = 0;
    QTimer _thumbnailsTimer;
    // A refresh stops the thumbnail loop; its end starts the shown shelf's again.
    std::vector<Framework::Utils::EventSubscription> _refreshEnds;
};

} // namespace Quillbeck::Vellix::App::Controls
