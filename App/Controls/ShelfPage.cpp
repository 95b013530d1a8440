/*
 * Shows one shelf of the library as tiles and runs the commands for the shelf and its selected
 * tiles. An arrival resolves the shelf, loads the view model, repairs the back stack and then
 * walks through dialogs before it schedules thumbnails. A library refresh replaces shelf objects,
 * so the page also keeps a path from which Reload finds its shelf again. Commands of the bar and
 * the context menu meet in RunCommand, and UpdateCommandBar afterwards derives the whole bar from
 * selection, shelf and library. Most of the work is in coroutines that can outlive the page, hence
 * the guarded self pointers.
 */
#include "Controls/ShelfPage.h"

#include "Common/DialogService.h"
#include "Common/FolderPickerNavigationData.h"
#include "Common/KidsCornerHelper.h"
#include "Common/NavigationParameters.h"
#include "Common/PickerService.h"
#include "Common/ReviewManager.h"
#include "Common/ScrollMemorizer.h"
#include "Common/Strings.h"
#include "Common/WindowManager.h"
#include "Controls/MainPage.h"
#include "Framework/Utils/Exceptions.h"
#include "Framework/Utils/ThreadHelper.h"
#include "Model/Library.h"
#include "Model/Settings.h"
#include "Model/SmartViews/SmartView.h"
#include "Mvvm/BottomAppbarHelper.h"
#include "Mvvm/LibraryItemViewModel.h"
#include "Mvvm/LibraryViewModel.h"

#include <QHash>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcShelfPage, "vellix.shelfpage")

namespace Quillbeck::Vellix::App::Controls {

using Common::Strings;
using Framework::Utils::ThreadHelper;
using Model::Library;
using Model::Settings;
using Model::SmartViews::SmartView;
using Model::SmartViews::SmartViewType;
using Mvvm::LibraryItemViewModel;

namespace {

// The names serve as keys for the bar's elements, for the label resources and for the handler
// table in RunCommand, so the three must change together.
const QString SelectAllButton = QStringLiteral("SelectAllButton");
const QString SelectNoneButton = QStringLiteral("SelectNoneButton");
const QString SelectSeparator = QStringLiteral("SelectSeparator");
const QString MarkReadButton = QStringLiteral("MarkReadButton");
const QString MarkunreadButton = QStringLiteral("MarkunreadButton");
const QString MarkReadSeparator = QStringLiteral("MarkReadSeparator");
const QString FavoriteButton = QStringLiteral("FavoriteButton");
const QString PinButton = QStringLiteral("PinButton");
const QString OfflineButton = QStringLiteral("OfflineButton");
const QString OnlineButton = QStringLiteral("OnlineButton");
const QString OnlineSeparator = QStringLiteral("OnlineSeparator");
const QString HideButton = QStringLiteral("HideButton");
const QString ShowButton = QStringLiteral("ShowButton");
const QString SelectionButton = QStringLiteral("SelectionButton");
const QString OpenStandaloneFile = QStringLiteral("OpenStandaloneFile");
const QString RefreshLibrary = QStringLiteral("RefreshLibrary");
const QString PartialRefreshLibrary = QStringLiteral("PartialRefreshLibrary");
const QString SetAsBackgroundButton = QStringLiteral("SetAsBackgroundButton");
const QString UnsetBackgroundButton = QStringLiteral("UnsetBackgroundButton");
const QString KidsCornerButton = QStringLiteral("KidsCornerButton");

// The starting arrangement, handed to the base class. UpdateCommandBarWidth later moves some of
// these elements to the secondary list and back, so this is not the arrangement at every width.
QStringList PrimaryLayout()
{
    return {SelectAllButton, SelectNoneButton, SelectSeparator, MarkReadButton, MarkunreadButton,
            MarkReadSeparator, FavoriteButton,  PinButton,       OfflineButton,  OnlineButton,
            OnlineSeparator, HideButton,        ShowButton,      SelectionButton, OpenStandaloneFile,
            RefreshLibrary};
}

QStringList SecondaryLayout()
{
    return {PartialRefreshLibrary, SetAsBackgroundButton, UnsetBackgroundButton, KidsCornerButton};
}

} // namespace

// A replaceable static shared by all shelf pages. Arrive skips it when it is empty.
std::function<QCoro::Task<void>()> ShelfPage::RemindReviewHook = [] {
    return Common::ReviewManager::Instance().RemindReviewIfNecessary(false);
};
// The main page shows the pending warnings after every arrival on this page.
std::function<QCoro::Task<void>()> ShelfPage::ShowWarningsHook;

ShelfPage::ShelfPage(QQuickItem* parent) : BookListPage(PrimaryLayout(), SecondaryLayout(), parent)
{
    _viewModel = new Mvvm::ShelfViewModel(_context, this);
    _library = Mvvm::LibraryViewModel::Instance();
    _content = new Mvvm::ManageContentViewModel(Mvvm::LibraryViewModel::Instance(), Common::DialogService::Instance(),
                                                Common::PickerService::Instance(), nullptr, this);
    // Single-shot, and starting a running timer begins its delay anew, so several starts in quick
    // succession lead to one generation.
    _thumbnailsTimer.setSingleShot(true);
    _thumbnailsTimer.setInterval(ThumbnailsDelayMs);
    connect(&_thumbnailsTimer, &QTimer::timeout, this, [this] {
        // Looked up when the delay ends and not when it began, so a reload in between is taken
        // into account.
        const Model::ShelfPtr shelf = ShownShelf();
        if (shelf)
            ThreadHelper::FireAndForget(Library::Instance().GenerateThumbnails(shelf), "shelf thumbnails");
    });
    for (const QString& element : PrimaryLayout() + SecondaryLayout())
        _bar.SetLabel(element, Strings::Get(QStringLiteral("Shelf_") + element));
    _bar.SetShown(KidsCornerButton, false);
}

ShelfPage::~ShelfPage() = default;

void ShelfPage::OnNavigatedTo(const NavigationEventArgs& e)
{
    BookListPage::OnNavigatedTo(e);
    _content->SetFrame(GetFrame());
    Library& library = Library::Instance();
    auto restart = [this](Library*, const Model::LibraryRefreshEndEventArgs&) {
        // A refresh that ends during the first arrival is ignored, because Arrive schedules the
        // thumbnails itself at its end. A delay already running is not pushed back either.
        if (!_thumbnailsTimer.isActive() && ArrivalsFinished > 0)
            StartThumbnailsGeneration();
    };
    // Emptied before it is filled, so a repeated arrival does not leave the handlers registered
    // twice. They capture the page, and OnNavigatedFrom empties the list again.
    _refreshEnds.clear();
    _refreshEnds.emplace_back(library.EndRefresh, restart);
    _refreshEnds.emplace_back(library.EndBackgroundRefresh, restart);
    // Not awaited: navigation finishes while the arrival may still be waiting for a dialog.
    ThreadHelper::FireAndForget(Arrive(e.Parameter), "shelf page arrival");
}

// Everything up to the first co_await runs before control returns to OnNavigatedTo, so shelf,
// title and bar are set up first. The dialogs then follow one after another, each after the
// previous one has closed.
QCoro::Task<void> ShelfPage::Arrive(QVariant parameter)
{
    QPointer<ShelfPage> self(this);
    Library& library = Library::Instance();
    const Model::ShelfPtr given = Common::ShelfParameter(parameter);
    // A parameter that yields no shelf means the root, and so does the root shelf itself.
    _isRootShelf = !given || given == library.Shelf;
    _shelf = _isRootShelf ? library.Shelf : given;
    // The currently-reading shelf is not part of the tree and gets an empty path. That empty path
    // also hides the partial refresh command.
    _shelfPath = _shelf && !_shelf->IsCurrentlyReadingShelf ? library.GetShelfPath(library.Shelf, _shelf) : QString();
    EditBackStack(given);
    if (_shelf)
        _viewModel->Load(_shelf, true);
    InitializeSmartView();
    _showEmptyLibrary = library.IsEmpty();
    // The root shows the books being read above its tiles.
    if (_isRootShelf && _library && !_showEmptyLibrary)
        _library->UpdateRecentList();
    Q_EMIT ArrivalChanged();
    UpdateCommandBar();

    const bool cantOpenBook = parameter.canConvert<Common::VellixUITransition>()
                              && parameter.value<Common::VellixUITransition>()
                                     == Common::VellixUITransition::ErrorCantOpenBook;
    if (cantOpenBook) {
        // A single button whose answer is not used; the dialog only has to be dismissed.
        QList<Common::DialogCommand> commands{{Strings::Get("Library_UnableToOpenBookOk"), QStringLiteral("0")}};
        co_await Common::DialogService::Instance()->ShowAsync(Strings::Get("Library_UnableToOpenBookDesc"),
                                                              Strings::Get("Library_UnableToOpenBookTitle"), commands);
        if (!self)
            co_return;
    }
    // The review reminder is left out right after a book failed to open.
    if (!cantOpenBook && RemindReviewHook) {
        co_await RemindReviewHook();
        if (!self)
            co_return;
    }
    if (ShowWarningsHook) {
        co_await ShowWarningsHook();
        if (!self)
            co_return;
    }
    StartThumbnailsGeneration();
    // Counted only when the page survived the dialogs. The refresh handlers in OnNavigatedTo stay
    // passive until this is above zero.
    ++ArrivalsFinished;
    Q_EMIT ArrivalFinished();
}

void ShelfPage::EditBackStack(const Model::ShelfPtr& shelf)
{
    Frame* frame = GetFrame();
    if (!frame)
        return;
    // The root is the end of the way back, so whatever led to it is dropped.
    if (_isRootShelf) {
        frame->ClearBackStack();
    } else if (frame->BackStack().isEmpty() && shelf && !shelf->IsCurrentlyReadingShelf) {
        // A shelf opened with no history gets its parent as the entry behind it. Going back there
        // finds the stack empty again and inserts the next parent, so the user climbs level by
        // level to the root. Without a parent the empty parameter makes Arrive choose the root.
        const Model::ShelfPtr parent = Library::FindParentShelf(shelf, Library::Instance().Shelf);
        frame->InsertBackStackEntry(0, {Common::PageNames::Shelf, parent ? QVariant::fromValue(parent) : QVariant()});
    }
    if (MainPage::Instance()) {
        // Must follow the edits above, since they decide whether the frame can go back.
        Common::WindowManager::SetBackButtonVisibility(frame->CanGoBack());
        MainPage::Instance()->SetIsPaneOpen(false);
    }
}

void ShelfPage::OnNavigatedFrom(const NavigationEventArgs& e)
{
    _refreshEnds.clear();
    EndThumbnailsGeneration();
    // ShownShelf asks the view model first, so the offset is stored before the view model is
    // disposed of.
    MemorizeScrollOffset();
    if (_viewModel)
        _viewModel->Dispose();
    BookListPage::OnNavigatedFrom(e);
}

void ShelfPage::StartThumbnailsGeneration()
{
    _thumbnailsTimer.start();
}

void ShelfPage::EndThumbnailsGeneration()
{
    // Stops the pending delay as well as a generation already under way; stopping one alone would
    // let the other go on after the page is left.
    _thumbnailsTimer.stop();
    Library::Instance().StopThumbnailsGeneration();
}

Model::ShelfPtr ShelfPage::ShownShelf() const
{
    // The view model's shelf comes first, because it is the one whose tiles are on screen. The
    // page's own field is the fallback before loading.
    if (_viewModel && _viewModel->Shelf)
        return _viewModel->Shelf;
    return _shelf;
}

void ShelfPage::MemorizeScrollOffset()
{
    if (const auto shelf = ShownShelf())
        Common::ScrollMemorizer::MemorizeScrollOffset({shelf->Id, _scrollOffset});
}

void ShelfPage::SetScrollOffset(double value)
{
    // qFuzzyCompare compares relative to the smaller value and so fails near zero. With 1 added, 0
    // and 1e-13 become 1 and 1.0000000000001 and count as equal, which spares a needless signal.
    if (qFuzzyCompare(_scrollOffset + 1, value + 1))
        return;
    _scrollOffset = value;
    Q_EMIT ScrollOffsetChanged();
}

void ShelfPage::ItemsShown()
{
    if (_scrollRestored)
        return;
    // Set even when no shelf or offset is found, so later calls cannot move a view the user has
    // already scrolled.
    _scrollRestored = true;
    const auto shelf = ShownShelf();
    if (!shelf)
        return;
    if (const auto offset = Common::ScrollMemorizer::GetScrollOffset(shelf->Id))
        Q_EMIT RestoreScrollOffsetRequested(offset->Offset);
}

QString ShelfPage::ShelfTitle() const
{
    if (!_shelf || _isRootShelf)
        return Strings::Get("Shelf_LibraryTitle");
    return _shelf->Name;
}

bool ShelfPage::HasFolders() const
{
    return !Library::Instance().Folders.empty();
}

void ShelfPage::InitializeSmartView()
{
    const auto& current = Settings::Instance().CurrentSmartView;
    SetSmartViewCurrentName(current ? SmartView::GetSmartViewName(current->ViewType)
                                    : Strings::Get("Library_AllViewName"));
}

void ShelfPage::SelectSmartView(int viewType)
{
    Guarded(SelectSmartViewAsync(viewType), QStringLiteral("SmartViewFilterSelection"));
}

QCoro::Task<void> ShelfPage::SelectSmartViewAsync(int viewType)
{
    QPointer<ShelfPage> self(this);
    auto& settings = Settings::Instance();
    // A copy, because the assignment below overwrites the setting. The new value has to be in
    // place before Save so that it is the one written.
    const auto previous = settings.CurrentSmartView;
    settings.CurrentSmartView = SmartView(SmartViewType(viewType));
    try {
        co_await settings.Save();
    } catch (...) {
        // The choice did not stick: the shelf keeps showing the view it had.
        settings.CurrentSmartView = previous;
        // Passed on to Guarded in SelectSmartView. The name and the tiles are updated only past
        // this point, so after a failure they still match the restored setting.
        throw;
    }
    if (!self)
        co_return;
    SetSmartViewCurrentName(SmartView::GetSmartViewName(SmartViewType(viewType)));
    _viewModel->Reload();
}

void ShelfPage::ReloadCurrentShelf()
{
    Guarded(Reload(), QStringLiteral("Reload"));
}

Model::ShelfPtr ShelfPage::FindShelfAgain() const
{
    Library& library = Library::Instance();
    if (_shelf && _shelf->IsCurrentlyReadingShelf) {
        // A virtual shelf is not in the tree: build it again from the library.
        auto shelf = std::make_shared<Model::Shelf>();
        // Id and name are carried over, so Reload recognises the same shelf and keeps the
        // selection, while the books are read afresh.
        shelf->Id = _shelf->Id;
        shelf->Name = _shelf->Name;
        shelf->IsCurrentlyReadingShelf = true;
        shelf->Books = library.GetLastReadBooks();
        return shelf;
    }
    // A refresh replaces the shelf objects: find the shelf by its path, or the nearest
    // shelf above it that still exists.
    QString path = _shelfPath;
    // For /A/B/C the lookups are /A/B/C, then /A/B, then /A. The last slash is then at index 0,
    // the path becomes empty and the root is returned.
    while (!path.isEmpty() && path != QLatin1String("/")) {
        try {
            // A null result and an exception are treated alike: the shelf is gone and the next one
            // up is tried.
            if (auto shelf = library.GetShelf(path))
                return shelf;
        } catch (const std::exception&) {
        }
        const qsizetype cut = path.lastIndexOf(QLatin1Char('/'));
        path = cut > 0 ? path.left(cut) : QString();
    }
    return library.Shelf;
}

QCoro::Task<void> ShelfPage::Reload()
{
    // Without any shelf, not even a root, the page keeps what it shows.
    const Model::ShelfPtr shelf = FindShelfAgain();
    if (!shelf)
        co_return;
    Library& library = Library::Instance();
    // Another shelf takes the place of a removed one: its tiles are not the selected ones.
    if (!_shelf || _shelf->Id != shelf->Id)
        ClearSelection();
    // Shelf, root flag and path change together, because the title, the refresh commands and the
    // next search by path read them separately. When a parent has replaced a removed shelf, the
    // path is now the parent's.
    _shelf = shelf;
    _isRootShelf = shelf == library.Shelf;
    _shelfPath = shelf->IsCurrentlyReadingShelf ? QString() : library.GetShelfPath(library.Shelf, shelf);
    // The view model changes only the rows the refresh changed, so the grid keeps its
    // scroll position and the selection.
    _viewModel->Update(shelf);
    _showEmptyLibrary = library.IsEmpty();
    Q_EMIT ArrivalChanged();
    UpdateCommandBar();
}

void ShelfPage::SynchronizeView(const std::vector<Model::BookPtr>& itemsToUpdate)
{
    // Fetched once for all books, since reloading a tile's status is not meant to change the list.
    // The search stops at the first tile with the book's id; tiles without an id are passed over,
    // and so are books that have no tile here.
    const auto items = AllItems();
    for (const auto& book : itemsToUpdate) {
        if (!book)
            continue;
        for (auto* vm : items) {
            const auto id = vm->Id();
            if (id && *id == book->Id) {
                vm->LoadStatus();
                break;
            }
        }
    }
}

QList<LibraryItemViewModel*> ShelfPage::AllItems() const
{
    return _viewModel ? _viewModel->Tiles() : QList<LibraryItemViewModel*>();
}

void ShelfPage::ItemClick(LibraryItemViewModel* vm)
{
    Guarded(OpenItem(QPointer<LibraryItemViewModel>(vm)), QStringLiteral("ItemsGridView"));
}

// A shelf tile navigates into the shelf, a remote book without a download starts or cancels one, a
// book being copied is ignored, and any other book opens in the reader.
QCoro::Task<void> ShelfPage::OpenItem(QPointer<LibraryItemViewModel> vm)
{
    QPointer<ShelfPage> self(this);
    if (!vm)
        co_return;
    if (const auto shelf = vm->SourceShelf()) {
        if (GetFrame())
            GetFrame()->Navigate(Common::PageNames::Shelf, QVariant::fromValue(shelf));
        co_return;
    }
    const auto book = vm->SourceBook();
    if (!book)
        co_return;
    if (book->IsRemote && !book->IsDownloaded) {
        co_await StartOrCancelDownload(vm);
        co_return;
    }
    // Opening waits for the copy: a tap during it does nothing.
    if (vm->IsCopyingLocally())
        co_return;
    // Set before the save below, so that the write includes it and the reader already finds it in
    // memory.
    Settings::Instance().BackAction = Model::BackAction::GoToLibrary;
    // The book opens at once; remembering where "back" leads is best effort and must not
    // hold the tap behind a slow or failing write.
    ThreadHelper::FireAndForget(Settings::Instance().Save(), "settings save on opening a book");
    if (self && GetFrame())
        GetFrame()->Navigate(Common::PageNames::Read, QVariant::fromValue(book));
}

void ShelfPage::UpdateCommandBarWidth(double width)
{
    // The indexes are recorded before the first move between the lists, while the elements are
    // still in their starting places.
    if (!_bar.IndexesAreSet())
        _bar.SetCommandBarIndexesInTags();
    const auto layout = CommandBarLayout::LayoutForWidth(width);
    // Moves happen only when the width enters another layout, not on every step of a resize.
    if (layout == _bar.CurrentLayout)
        return;
    _bar.CurrentLayout = layout;
    // These four move as a group: to the secondary list when narrow, to the primary one when
    // medium or wide. The two select buttons are treated apart, because they are primary only when
    // wide.
    const QStringList moved{FavoriteButton, PinButton, HideButton, ShowButton};
    switch (layout) {
    case CommandBarLayout::Wide:
        _bar.FromSecondaryToPrimary(SelectAllButton);
        _bar.FromSecondaryToPrimary(SelectNoneButton);
        _bar.SetShown(SelectSeparator, true);
        for (const QString& element : moved)
            _bar.FromSecondaryToPrimary(element);
        _bar.SetShown(OnlineSeparator, true);
        break;
    case CommandBarLayout::Narrow:
        _bar.FromPrimaryToSecondary(SelectAllButton);
        _bar.FromPrimaryToSecondary(SelectNoneButton);
        _bar.SetShown(SelectSeparator, false);
        _bar.SetShown(OnlineSeparator, false);
        for (const QString& element : moved)
            _bar.FromPrimaryToSecondary(element);
        break;
    // The net result is that both select buttons end in the secondary list and the four grouped
    // ones in the primary list, whichever layout came before.
    case CommandBarLayout::Medium:
        _bar.FromSecondaryToPrimary(SelectAllButton);
        _bar.FromSecondaryToPrimary(SelectNoneButton);
        _bar.SetShown(OnlineSeparator, true);
        for (const QString& element : moved)
            _bar.FromSecondaryToPrimary(element);
        _bar.FromPrimaryToSecondary(SelectAllButton);
        _bar.FromPrimaryToSecondary(SelectNoneButton);
        _bar.SetShown(SelectSeparator, false);
        break;
    case CommandBarLayout::NoLayout:
        break;
    }
    // Decides visibility anew, separators included, so what the cases above set for the separators
    // holds only until this call.
    UpdateCommandBar();
}

void ShelfPage::UpdateCommandBar()
{
    const auto selected = GetSelectedItems();
    // Sums up the selection for the buttons below. The bar is not updated piecemeal: each call
    // sets every element from current state, so calling it once too often does no harm to the
    // result.
    const Mvvm::CommandBarButtonsStatus status(selected, *_context);
    const bool kids = Common::KidsCornerHelper::IsRunningInKidsCorner();
    Library& library = Library::Instance();
    const bool hasFolders = !library.Folders.empty();

    _bar.SetShown(MarkReadButton, status.MarkRead);
    _bar.SetShown(MarkunreadButton, status.MarkUnread);
    _bar.SetShown(FavoriteButton, status.Favorite);
    _bar.SetChecked(FavoriteButton, status.FavoriteChecked);
    _bar.SetShown(PinButton, status.Pin);
    _bar.SetChecked(PinButton, status.PinChecked);
    // With no label from the selection the button falls back to the plain pin text.
    _bar.SetLabel(PinButton, status.PinLabel.isEmpty() ? Strings::Get("Read_PinToStart") : status.PinLabel);
    _bar.SetShown(SetAsBackgroundButton, status.SetAsBackground);
    const auto shown = ShownShelf();
    // Concerns the shelf and not the tiles, so it needs selection mode and a stored background but
    // no selected item.
    _bar.SetShown(UnsetBackgroundButton, _isSelectionMode && shown && !shown->BackgroundSourceId.isNull());
    _bar.SetShown(OfflineButton, status.Offline);
    _bar.SetShown(OnlineButton, status.Online);
    _bar.SetShown(HideButton, status.Hide);
    _bar.SetShown(ShowButton, status.Show);
    _bar.SetShown(SelectionButton, hasFolders);
    _bar.SetChecked(SelectionButton, _isSelectionMode);
    _bar.SetShown(SelectAllButton, _isSelectionMode);
    _bar.SetShown(SelectNoneButton, _isSelectionMode);
    _bar.SetShown(QStringLiteral("SmartViewFilterSelection"), hasFolders && !_isSelectionMode);
    _bar.SetShown(OpenStandaloneFile, !_isSelectionMode && !kids);
    // A full refresh is offered only on the root shelf, outside selection mode and with at least
    // one folder to read.
    _bar.SetShown(RefreshLibrary, !_isSelectionMode && _isRootShelf && !kids && hasFolders);
    // The partial refresh is for a shelf of the tree, and needs a folder to read.
    _bar.SetShown(PartialRefreshLibrary, !_isSelectionMode && hasFolders && !_shelfPath.isEmpty());
    // A phone's command; hidden on this platform.
    _bar.SetShown(KidsCornerButton, false);
    // Runs after the buttons, because the separators depend on which of them are shown.
    UpdateCommandBarSeparators();
    NotifyCommandBar();
}

void ShelfPage::UpdateCommandBarSeparators()
{
    // At a width of 719 all three separators are hidden whatever the buttons say; at 720 the rules
    // below apply.
    if (_width < 720) {
        _bar.SetShown(OnlineSeparator, false);
        _bar.SetShown(MarkReadSeparator, false);
        _bar.SetShown(SelectSeparator, false);
        return;
    }
    // A separator belongs to the primary list, so a button that has moved to the secondary one
    // does not justify it.
    auto primaryShown = [this](const QString& element) { return _bar.IsPrimary(element) && _bar.IsShown(element); };
    // Selection mode alone is not enough: the select buttons are shown, but the separator waits
    // until at least one tile is selected.
    _bar.SetShown(SelectSeparator, (primaryShown(SelectAllButton) || primaryShown(SelectNoneButton)) && SelectedCount() > 0);
    _bar.SetShown(MarkReadSeparator, primaryShown(MarkReadButton) || primaryShown(MarkunreadButton));
    // Being shown is enough here, since UpdateCommandBarWidth does not move these two buttons out
    // of the primary list.
    _bar.SetShown(OnlineSeparator, _bar.IsShown(OnlineButton) || _bar.IsShown(OfflineButton));
}

void ShelfPage::BuildContextMenu()
{
    BookListPage::BuildContextMenu();
    const Mvvm::CommandBarButtonsStatus status(GetSelectedItems(), *_context);
    // The entry names the opposite of the present state: a checked favourite offers the removal.
    // RunContextCommand reads the direction from the chosen key.
    if (status.Favorite)
        AddContextCommand(status.FavoriteChecked ? QStringLiteral("Shelf_RemoveFromFavorites")
                                                 : QStringLiteral("Shelf_AddToFavorites"));
    if (status.Offline || status.Online)
        AddContextSeparator();
    if (status.Offline)
        AddContextCommand(QStringLiteral("Appbar_AvailableOffline/Label"));
    if (status.Online)
        AddContextCommand(QStringLiteral("Appbar_OnlineOnly/Label"));
}

QCoro::Task<void> ShelfPage::RunContextCommand(QString key)
{
    // The menu's entries run the bar's commands, but for the favourite, whose menu entry
    // says which way it goes.
    static const QHash<QString, QString> toCommand{
        {QStringLiteral("Appbar_MarkRead/Label"), MarkReadButton},
        {QStringLiteral("Appbar_MarkUnread/Label"), MarkunreadButton},
        {QStringLiteral("Appbar_AvailableOffline/Label"), OfflineButton},
        {QStringLiteral("Appbar_OnlineOnly/Label"), OnlineButton},
    };
    // Goes straight to SetFavorite, because RunCommand would take the direction from the bar's
    // checked state. A key found in neither place is ignored.
    if (key == QLatin1String("Shelf_AddToFavorites") || key == QLatin1String("Shelf_RemoveFromFavorites"))
        co_await SetFavorite(key == QLatin1String("Shelf_AddToFavorites"));
    else if (const auto found = toCommand.constFind(key); found != toCommand.cend())
        co_await RunCommand(*found);
}

QCoro::Task<void> ShelfPage::MarkRead(bool read)
{
    QPointer<ShelfPage> self(this);
    // Guarded separately from the page. The notifier belongs to the main page and may remain when
    // this page has gone, and then the message still has to be hidden at the end.
    QPointer<OnScreenNotifier> notifier(MainPage::Instance() ? MainPage::Instance()->Notifier() : nullptr);
    if (notifier)
        notifier->Display(Strings::Get("Library_RefreshLabel/Text"), 20000);
    co_await ThreadHelper::Sleep(200);
    // The page may have gone meanwhile: its selection went with it.
    if (self)
        co_await MarkAsRead(read);
    co_await ThreadHelper::Sleep(200);
    if (notifier)
        notifier->Hide();
}

QCoro::Task<void> ShelfPage::RunCommand(QString element)
{
    using Handler = QCoro::Task<void> (*)(ShelfPage&);
    // Built once and shared by all pages, so the handlers capture nothing and receive the page as
    // an argument. A new command needs an entry here and its name in one of the two layouts.
    static const QHash<QString, Handler> handlers{
        {SelectAllButton, [](ShelfPage& p) -> QCoro::Task<void> { p.SelectAll(); co_return; }},
        {SelectNoneButton, [](ShelfPage& p) -> QCoro::Task<void> { p.ClearSelection(); co_return; }},
        {MarkReadButton, [](ShelfPage& p) { return p.MarkRead(true); }},
        {MarkunreadButton, [](ShelfPage& p) { return p.MarkRead(false); }},
        {FavoriteButton, [](ShelfPage& p) { return p.SetFavorite(p._bar.IsChecked(FavoriteButton)); }},
        {PinButton, [](ShelfPage& p) { return p.PinUnpin(); }},
        {OfflineButton, [](ShelfPage& p) { return p.SetOffline(); }},
        {OnlineButton, [](ShelfPage& p) { return p.SetOnline(); }},
        {HideButton, [](ShelfPage& p) { return p.Hide_Click(); }},
        {ShowButton, [](ShelfPage& p) { return p.Hide(false); }},
        {SelectionButton,
         [](ShelfPage& p) -> QCoro::Task<void> {
             // The bar's checked state carries the wanted mode; the handler does not toggle by
             // itself.
             p.SwitchSelectionMode_Click(p._bar.IsChecked(SelectionButton));
             co_return;
         }},
        {OpenStandaloneFile,
         [](ShelfPage& p) {
             return Mvvm::ManageContentViewModel::OpenFile(p.GetFrame(), Common::DialogService::Instance(),
                                                           Common::PickerService::Instance());
         }},
        {RefreshLibrary, [](ShelfPage& p) { return p.Refresh(false); }},
        {PartialRefreshLibrary, [](ShelfPage& p) { return p.Refresh(true); }},
        {SetAsBackgroundButton, [](ShelfPage& p) { return p.SetAsBackground(true); }},
        {UnsetBackgroundButton, [](ShelfPage& p) { return p.SetAsBackground(false); }},
        {KidsCornerButton, [](ShelfPage& p) { return p.KidsCorner(); }},
    };
    QPointer<ShelfPage> self(this);
    // An element without a handler runs nothing, but the bar is still recomputed.
    if (const auto found = handlers.constFind(element); found != handlers.cend()) {
        auto run = (*found)(*this);
        co_await std::move(run);
    }
    // A command may have navigated away or outlived the page, so the bar is touched only if the
    // page still exists.
    if (self)
        UpdateCommandBar();
}

QCoro::Task<void> ShelfPage::SetFavorite(bool favorite)
{
    // The selection is taken when the command starts; a change made while the helper is working
    // does not alter which tiles are marked.
    QList<LibraryItemViewModel*> items = GetSelectedItems();
    co_await Mvvm::BottomAppbarHelper::MarkAsFavorite(std::move(items), favorite, _context);
}

QCoro::Task<void> ShelfPage::Hide(bool hide)
{
    QList<LibraryItemViewModel*> items = GetSelectedItems();
    co_await Mvvm::BottomAppbarHelper::MarkAsHidden(std::move(items), hide, _context);
}

// Asks whether to hide the selected tiles or remove them from the device. Any answer other than
// those two changes nothing.
QCoro::Task<void> ShelfPage::Hide_Click()
{
    QPointer<ShelfPage> self(this);
    QList<Common::DialogCommand> commands{{Strings::Get("Read_HideInVellixBtn"), QStringLiteral("hide")},
                                          {Strings::Get("Read_RemoveFromDeviceBtn"), QStringLiteral("remove")},
                                          {Strings::Get("Read_MangaModeCancel"), QStringLiteral("cancel")}};
    const QString chosen = co_await Common::DialogService::Instance()->ShowAsync(
        Strings::Get("Read_HideDesc"), Strings::Get("Read_HideTitle"), commands, QStringLiteral("cancel"));
    if (!self)
        co_return;
    if (chosen == QLatin1String("remove")) {
        bool failed = false;
        // Removal is awaited tile by tile, and a tile may be deleted in the meantime, so the list
        // holds guarded pointers and skips the empty ones.
        QList<QPointer<LibraryItemViewModel>> items;
        for (auto* vm : GetSelectedItems())
            items.append(QPointer<LibraryItemViewModel>(vm));
        for (const auto& vm : items) {
            if (!vm)
                continue;
            // Caught per tile, so one failure does not keep the rest from being removed. With
            // three tiles and a failure on the second, the third is still tried and a single
            // message follows.
            try {
                co_await vm->Remove();
            } catch (const std::exception& error) {
                qCWarning(lcShelfPage) << "Removing a tile failed:" << error.what();
                failed = true;
            }
        }
        if (!self)
            co_return;
        // The selection is dropped before the reload, since its tiles are the ones just removed.
        ClearSelection();
        co_await Reload();
        if (failed) {
            QList<Common::DialogCommand> ok{{Strings::Get("Library_UnableToOpenBookOk"), QStringLiteral("0")}};
            co_await Common::DialogService::Instance()->ShowAsync(Strings::Get("Read_HideDeleteFailed"),
                                                                  Strings::Get("Read_HideTitle"), ok);
        }
    } else if (chosen == QLatin1String("hide")) {
        co_await Hide(true);
    }
}

QCoro::Task<void> ShelfPage::Refresh(bool partial)
{
    QPointer<ShelfPage> self(this);
    const Model::ShelfPtr shown = ShownShelf();
    // Carries the error text out of the catch block, where co_await is not allowed. An empty text
    // afterwards stands for success.
    QString failure;
    try {
        if (partial) {
            // Reads only the part of the library under the page's path; the full refresh below
            // takes no path.
            co_await Library::Instance().Refresh(_shelfPath);
            // Thumbnails are generated directly after a partial refresh, provided the page still
            // exists and had a shelf. A full refresh leaves them to the handlers set up in
            // OnNavigatedTo.
            if (self && shown)
                co_await Library::Instance().GenerateThumbnails(ShownShelf());
        } else {
            co_await Library::Instance().Refresh();
        }
    } catch (const std::exception& error) {
        qCWarning(lcShelfPage) << "The refresh failed:" << error.what();
        failure = QString::fromUtf8(error.what());
    }
    // After a failure the tiles are left as they are and only the error is shown.
    if (!failure.isEmpty())
        co_await Common::DialogService::Instance()->ShowGenericErrorAsync(failure);
    else if (self)
        co_await Reload();
}

QCoro::Task<void> ShelfPage::SetAsBackground(bool set)
{
    QPointer<ShelfPage> self(this);
    const auto shown = ShownShelf();
    const auto selected = GetSelectedItems();
    // Setting needs exactly one tile as the source of the picture. Removing the background ignores
    // the selection.
    if (!shown || (set && selected.size() != 1))
        co_return;
    // A virtual shelf has no shelf of its own in the library: nothing to change.
    const auto libraryShelf = Library::Instance().FindShelf(shown->Id);
    if (!libraryShelf)
        co_return;
    // A null item is how the helper is told to remove the background.
    LibraryItemViewModel* item = set ? selected.first() : nullptr;
    co_await Mvvm::BottomAppbarHelper::SetAsBackground(libraryShelf, item, _context);
    if (!self)
        co_return;
    // The shown shelf and the library's may be two objects with the same id, as after a refresh.
    // Copying the new source keeps the bar and the background picture in step with the library.
    shown->BackgroundSourceId = libraryShelf->BackgroundSourceId;
    UpdateCommandBar();
    co_await _viewModel->ReloadBackgroundImage();
}

QCoro::Task<void> ShelfPage::PinUnpin()
{
    QPointer<ShelfPage> self(this);
    const auto selected = GetSelectedItems();
    if (selected.isEmpty())
        co_return;
    // Only the first selected tile is pinned or unpinned. It is held by a guarded pointer.
    QPointer<LibraryItemViewModel> item(selected.first());
    // The tile's own pin request logs and shows its failures.
    const bool done = co_await item->PinOrUnpin();
    // When the request was not carried out, the label and the checked state are still right and
    // the bar is left alone.
    if (!self || !done)
        co_return;
    UpdateCommandBar();
}

QCoro::Task<void> ShelfPage::KidsCorner()
{
    // Only ever adds the selected tiles. UpdateCommandBar keeps the button hidden, so the bar does
    // not offer this command.
    QList<LibraryItemViewModel*> items = GetSelectedItems();
    co_await Mvvm::BottomAppbarHelper::SetAvailableInKidsCorner(std::move(items), true, _context);
}

} // namespace Quillbeck::Vellix::App::Controls
