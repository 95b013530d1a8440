/*
 * Runs the selection, the context menu and the commands of a page of book tiles. Taps, right
 * clicks and range selection end in SetItemsSelected, which updates the tiles, the page's own
 * records and the lists the tiles belong to, then signals once through NotifySelectionChanged.
 * _selected keeps the order of selection and _selectedSet answers membership, so the two must
 * change together, apart from a short delay after a tile is destroyed. Commands from the bar and
 * the menu run as coroutines through Guarded, which reports their failures.
 */
#include "Controls/BookListPage.h"

#include "Common/DialogService.h"
#include "Common/Strings.h"
#include "Controls/MainPage.h"
#include "Framework/Utils/ThreadHelper.h"
#include "Model/SmartViews/SmartView.h"
#include "Mvvm/BookListViewModel.h"
#include "Mvvm/BottomAppbarHelper.h"
#include "Mvvm/LibraryItemViewModel.h"

#include <QLoggingCategory>
#include <QSet>

#include <algorithm>

Q_LOGGING_CATEGORY(lcBookListPage, "vellix.booklistpage")

namespace Quillbeck::Vellix::App::Controls {

using Common::Strings;
using Framework::Utils::ThreadHelper;
using Model::SmartViews::SmartView;
using Model::SmartViews::SmartViewType;
using Mvvm::LibraryItemViewModel;

// _allCommands has to be declared before _bar, since members are initialised in declaration order
// and _bar moves both lists away.
BookListPage::BookListPage(QStringList primary, QStringList secondary, QQuickItem* parent)
    : BasePage(parent), _context(Mvvm::LibraryContext::Default()), _allCommands(primary + secondary),
      _bar(std::move(primary), std::move(secondary))
{
}

BookListPage::~BookListPage()
{
    // The registered handler captures this page, so it must go with it even when no
    // OnNavigatedFrom came first.
    if (auto* mainPage = qobject_cast<MainPage*>(_backRequests.data()))
        mainPage->BackRequestedOverride.Remove(_backToken);
}

void BookListPage::OnNavigatedTo(const NavigationEventArgs& e)
{
    BasePage::OnNavigatedTo(e);
    // The _backRequests check keeps a second arrival from registering the handler twice.
    if (auto* mainPage = MainPage::Instance(); mainPage && !_backRequests) {
        _backRequests = mainPage;
        _backToken = mainPage->BackRequestedOverride.Add([this](QObject*, BackClickEventArgs& args) {
            // Going back first leaves selection mode and then counts as handled; otherwise the
            // request passes on untouched.
            if (!args.Handled && LeaveSelectionMode())
                args.Handled = true;
        });
    }
}

void BookListPage::OnNavigatedFrom(const NavigationEventArgs& e)
{
    if (auto* mainPage = qobject_cast<MainPage*>(_backRequests.data()))
        mainPage->BackRequestedOverride.Remove(_backToken);
    _backRequests = nullptr;
    BasePage::OnNavigatedFrom(e);
}

// Tiles come in the order they were selected; those already destroyed are left out.
QList<LibraryItemViewModel*> BookListPage::GetSelectedItems() const
{
    QList<LibraryItemViewModel*> items;
    for (const auto& vm : _selected)
        if (vm)
            items.append(vm.data());
    return items;
}

bool BookListPage::IsItemSelected(LibraryItemViewModel* vm) const
{
    return vm && _selectedSet.contains(vm);
}

void BookListPage::SetItemSelected(LibraryItemViewModel* vm, bool selected)
{
    SetItemsSelected({vm}, selected);
}

void BookListPage::SetItemsSelected(const QList<LibraryItemViewModel*>& items, bool selected)
{
    QList<LibraryItemViewModel*> changed;
    for (auto* vm : items) {
        // Null tiles, repeats and tiles already in the wanted state drop out here, and if none is
        // left nothing is signalled.
        if (!vm || IsItemSelected(vm) == selected)
            continue;
        if (selected) {
            _selected.append(QPointer<LibraryItemViewModel>(vm));
            _selectedSet.insert(vm);
            // Without this the set would keep the address of a freed tile, and a new tile at the
            // same address would look selected.
            connect(vm, &QObject::destroyed, this, &BookListPage::SelectedTileDestroyed, Qt::UniqueConnection);
        } else {
            _selectedSet.remove(vm);
            disconnect(vm, &QObject::destroyed, this, &BookListPage::SelectedTileDestroyed);
        }
        vm->SetIsSelectedQuietly(selected);
        changed.append(vm);
    }
    if (changed.isEmpty())
        return;
    if (!selected) {
        const auto& kept = _selectedSet;
        // One pass over the list replaces a separate search for each tile removed.
        _selected.removeIf([&kept](const QPointer<LibraryItemViewModel>& vm) { return !vm || !kept.contains(vm.data()); });
    }
    // Each list counts its selection once for the whole batch.
    const auto listOf = [](LibraryItemViewModel* vm) { return qobject_cast<Mvvm::BookListViewModel*>(vm->MasterViewModel()); };
    QSet<Mvvm::BookListViewModel*> lists;
    for (auto* vm : changed) {
        if (auto* list = listOf(vm))
            lists.insert(list);
    }
    for (auto* list : lists) {
        const auto tiles = list->Tiles();
        // Selecting the last missing one of three tiles makes all agree and goes through
        // SelectAll; selecting only two of three reports those two singly.
        const bool all = std::all_of(tiles.begin(), tiles.end(), [selected](auto* tile) { return tile->IsSelected() == selected; });
        if (all) {
            list->SelectAll(selected);
        } else {
            for (auto* vm : changed)
                if (listOf(vm) == list)
                    list->TileSelectionChanged(vm);
        }
    }
    NotifySelectionChanged();
}

void BookListPage::NotifySelectionChanged()
{
    ++_selectionRevision;
    Q_EMIT SelectionChanged();
    ItemsGridView_SelectionChanged();
}

void BookListPage::SelectedTileDestroyed(QObject* tile)
{
    // The tile is already being destroyed, so its pointer serves only as a key.
    _selectedSet.remove(tile);
    if (_prunePending)
        return;
    // Tiles go in bursts (a reload, a new search, the page itself going): one update after them.
    _prunePending = true;
    // The queued call is dropped if this page is destroyed first. Until it runs, _selected may
    // still hold cleared pointers, which GetSelectedItems skips.
    QMetaObject::invokeMethod(
        this,
        [this] {
            _prunePending = false;
            _selected.removeAll(QPointer<LibraryItemViewModel>());
            NotifySelectionChanged();
        },
        Qt::QueuedConnection);
}

void BookListPage::ClearSelection()
{
    if (_selected.isEmpty())
        return;
    SetItemsSelected(GetSelectedItems(), false);
    // Tiles freed meanwhile leave nothing behind either.
    if (!_selected.isEmpty()) {
        // With only dead entries left, SetItemsSelected got an empty list and signalled nothing,
        // so the signal is sent from here.
        _selected.clear();
        _selectedSet.clear();
        NotifySelectionChanged();
    }
}

void BookListPage::ItemsGridView_SelectionChanged()
{
    if (_isSelectionMode)
        UpdateCommandBar();
}

void BookListPage::SwitchSelectionMode(bool selectionMode)
{
    // The flag changes first: the display mode depends on it, and on leaving, ClearSelection then
    // skips its own bar update in favour of the one at the end.
    _isSelectionMode = selectionMode;
    SetActionsbarClosedDisplayMode();
    _bar.SetChecked(QStringLiteral("SelectionButton"), selectionMode);
    if (!selectionMode)
        ClearSelection();
    Q_EMIT SelectionModeChanged();
    UpdateCommandBar();
}

void BookListPage::SwitchSelectionMode_Click(bool checked)
{
    // A tile highlighted by a right click is not carried into the mode.
    ClearSelection();
    SwitchSelectionMode(checked);
}

// The answer tells the back handler whether there was a mode to leave.
bool BookListPage::LeaveSelectionMode()
{
    if (!_isSelectionMode)
        return false;
    SwitchSelectionMode(false);
    return true;
}

void BookListPage::ItemTapped(LibraryItemViewModel* vm)
{
    if (!vm)
        return;
    if (_isSelectionMode)
        LeftTapToSelect(vm);
    else
        ItemClick(vm);
}

void BookListPage::LeftTapToSelect(LibraryItemViewModel* vm)
{
    if (!vm)
        return;
    if (!_isSelectionMode)
        SwitchSelectionMode(true);
    if (IsItemSelected(vm)) {
        SetItemSelected(vm, false);
        // Taking away the last tile ends the mode as well.
        if (_selected.isEmpty())
            SwitchSelectionMode(false);
    } else {
        SetItemSelected(vm, true);
    }
}

void BookListPage::ExtendSelectionTo(LibraryItemViewModel* vm)
{
    if (!vm)
        return;
    const auto items = AllItems();
    const auto selected = GetSelectedItems();
    const int to = int(items.indexOf(vm));
    // The tile selected last is the anchor from which the range starts.
    const int from = selected.isEmpty() ? -1 : int(items.indexOf(selected.last()));
    // Without an anchor, or with either tile outside the current items, this becomes an ordinary
    // selecting tap.
    if (to < 0 || from < 0) {
        LeftTapToSelect(vm);
        return;
    }
    if (!_isSelectionMode)
        SwitchSelectionMode(true);
    const int step = to >= from ? 1 : -1;
    QList<LibraryItemViewModel*> range;
    // Both ends are included in either direction: from 4 to 2 the step is -1 and the range is 4,
    // 3, 2. The anchor is already selected, so SetItemsSelected skips it.
    for (int i = from; i != to + step; i += step)
        range.append(items[i]);
    SetItemsSelected(range, true);
}

void BookListPage::RightClick(LibraryItemViewModel* vm, double x, double y)
{
    if (!vm)
        return;
    // Outside selection mode the menu acts on this tile alone.
    if (!_isSelectionMode)
        ClearSelection();
    // In selection mode the existing selection stays and this tile joins it, so the menu is built
    // for all of them.
    if (!IsItemSelected(vm))
        SetItemSelected(vm, true);
    // The highlighted tile and the bar's commands agree, in selection mode or not.
    if (!_isSelectionMode)
        UpdateCommandBar();
    BuildContextMenu();
    // Sent for an empty menu too, so that old entries vanish; only the request to open is
    // withheld.
    Q_EMIT ContextMenuChanged();
    if (!_contextMenu.isEmpty())
        Q_EMIT ContextMenuRequested(x, y);
}

void BookListPage::AddContextCommand(const QString& key)
{
    // The key doubles as the name under which the label's text is looked up.
    _contextMenu.append(QVariantMap{{QStringLiteral("key"), key},
                                    {QStringLiteral("label"), Strings::Get(key)},
                                    {QStringLiteral("separator"), false}});
}

void BookListPage::AddContextSeparator()
{
    _contextMenu.append(QVariantMap{{QStringLiteral("key"), QString()},
                                    {QStringLiteral("label"), QString()},
                                    {QStringLiteral("separator"), true}});
}

void BookListPage::BuildContextMenu()
{
    _contextMenu.clear();
    const Mvvm::CommandBarButtonsStatus status(GetSelectedItems(), *_context);
    if (status.MarkRead)
        AddContextCommand(QStringLiteral("Appbar_MarkRead/Label"));
    if (status.MarkUnread)
        AddContextCommand(QStringLiteral("Appbar_MarkUnread/Label"));
}

void BookListPage::ContextCommandChosen(const QString& key)
{
    Guarded(RunContextCommand(key), key);
}

void BookListPage::CommandClicked(const QString& element)
{
    // A toggle flips before its handler reads it, as a toggle button would.
    if (element == QLatin1String("SelectionButton") || element == QLatin1String("FavoriteButton")
        || element == QLatin1String("PinButton")) {
        _bar.SetChecked(element, !_bar.IsChecked(element));
        Q_EMIT CommandBarChanged();
    }
    Guarded(RunCommand(element), element);
}

void BookListPage::Guarded(QCoro::Task<void> task, const QString& element)
{
    QPointer<BookListPage> self(this);
    // The lambda captures nothing and takes everything by value, because the coroutine can outlive
    // the closure while its frame owns the parameters.
    auto run = [](QCoro::Task<void> t, QPointer<BookListPage> page, QString name) -> QCoro::Task<void> {
        // co_await is not allowed inside a catch block, so the message is carried out of it. An
        // exception with an empty message is logged but shows no dialog.
        QString failure;
        try {
            co_await std::move(t);
        } catch (const std::exception& error) {
            qCWarning(lcBookListPage) << "Command" << name << "failed:" << error.what();
            failure = QString::fromUtf8(error.what());
        }
        if (!failure.isEmpty())
            co_await Common::DialogService::Instance()->ShowGenericErrorAsync(failure);
        // The page may have been destroyed while the command or the dialog was pending. Failed
        // commands are counted and announced as finished too.
        if (page) {
            ++page->_commandsRun;
            Q_EMIT page->CommandFinished(name);
        }
    };
    ThreadHelper::FireAndForget(run(std::move(task), self, element), "library page command");
}

QCoro::Task<void> BookListPage::MarkAsRead(bool read)
{
    // The selection is listed before the work starts, so later taps do not change which tiles the
    // command covers.
    QList<LibraryItemViewModel*> items = GetSelectedItems();
    co_await Mvvm::BottomAppbarHelper::MarkAsRead(std::move(items), read, _context);
}

QCoro::Task<void> BookListPage::SetOffline()
{
    QList<LibraryItemViewModel*> items = GetSelectedItems();
    co_await Mvvm::BottomAppbarHelper::SetOffline(std::move(items), _context);
}

QCoro::Task<void> BookListPage::SetOnline()
{
    QList<LibraryItemViewModel*> items = GetSelectedItems();
    co_await Mvvm::BottomAppbarHelper::SetOnline(std::move(items), _context);
}

QCoro::Task<void> BookListPage::StartOrCancelDownload(QPointer<LibraryItemViewModel> vm)
{
    // A tile that is already gone ends the command quietly, without an error dialog.
    if (!vm)
        co_return;
    co_await Mvvm::BottomAppbarHelper::StartOrCancelDownload(vm.data(), _context);
}

void BookListPage::SmartViewChosen(int viewType)
{
    SelectSmartView(viewType);
}

void BookListPage::Page_SizeChanged(double width)
{
    // The width has to be stored first, as the display mode is worked out from it.
    _width = width;
    SetActionsbarClosedDisplayMode();
    UpdateCommandBarWidth(width);
    Q_EMIT CommandBarChanged();
}

void BookListPage::SetActionsbarClosedDisplayMode()
{
    // Selection mode makes the bar compact on narrow pages too. The signal goes out only when the
    // result changes.
    const bool compact = _width >= DesktopMinWidth || _isSelectionMode;
    if (compact != _actionsBarCompact) {
        _actionsBarCompact = compact;
        Q_EMIT CommandBarChanged();
    }
}

QVariantMap BookListPage::CommandStates() const
{
    QVariantMap states;
    for (const QStringList& list : {_bar.Primary(), _bar.Secondary()}) {
        for (const QString& element : list) {
            states.insert(element, QVariantMap{{QStringLiteral("shown"), _bar.IsShown(element)},
                                               {QStringLiteral("primary"), _bar.IsPrimary(element)},
                                               {QStringLiteral("checked"), _bar.IsChecked(element)},
                                               {QStringLiteral("enabled"), _bar.IsEnabled(element)},
                                               {QStringLiteral("label"), _bar.Label(element)}});
        }
    }
    return states;
}

QVariantList BookListPage::SmartViewChoices() const
{
    QVariantList choices;
    // The range relies on Favorite having the highest value among the view types; one added after
    // it would not be offered.
    for (int type = 0; type <= int(SmartViewType::Favorite); ++type) {
        if (type == int(SmartViewType::SearchQuery))
            continue;
        choices.append(QVariantMap{{QStringLiteral("type"), type},
                                   {QStringLiteral("name"), SmartView::GetSmartViewName(SmartViewType(type))}});
    }
    return choices;
}

void BookListPage::SetSmartViewCurrentName(const QString& name)
{
    // An unchanged name sends no signal, so bindings are not evaluated again for nothing.
    if (_smartViewCurrentName == name)
        return;
    _smartViewCurrentName = name;
    Q_EMIT SmartViewChanged();
}

} // namespace Quillbeck::Vellix::App::Controls
