/*
 * Runs a search over the library from a text box and shows the hits as tiles with selection
 * commands. Typing only records the text and restarts a clock; a repeating timer hands the text to
 * the view model once the typing has paused. The timer exists from arrival to departure, and
 * departure also writes the current text into the back stack. The smart view, the text and the
 * shelf all narrow the same view model, while the command bar is recomputed from the selection.
 */
#include "Controls/SearchPage.h"

#include "Common/FolderPickerNavigationData.h"
#include "Common/ImageSourceHelper.h"
#include "Common/NavigationParameters.h"
#include "Common/Strings.h"
#include "Framework/Utils/ThreadHelper.h"
#include "Model/Library.h"
#include "Model/Settings.h"
#include "Model/SmartViews/SmartView.h"
#include "Mvvm/BottomAppbarHelper.h"
#include "Mvvm/LibraryItemViewModel.h"

#include <QQmlEngine>

namespace Quillbeck::Vellix::App::Controls {

using Common::Strings;
using Framework::Utils::ThreadHelper;
using Model::Library;
using Model::SmartViews::SmartView;
using Model::SmartViews::SmartViewType;
using Mvvm::LibraryItemViewModel;

namespace {

// These names identify the bar's elements and also form the resource keys of their labels, so
// renaming one changes both. RunCommand compares against them too.
const QString MarkReadButton = QStringLiteral("MarkReadButton");
const QString MarkunreadButton = QStringLiteral("MarkunreadButton");
const QString OfflineButton = QStringLiteral("OfflineButton");
const QString OnlineButton = QStringLiteral("OnlineButton");
const QString SelectionButton = QStringLiteral("SelectionButton");
const QString OpenFolderKey = QStringLiteral("Search_OpenFolder");

} // namespace

SearchPage::SearchPage(QQuickItem* parent)
    : BookListPage({MarkReadButton, MarkunreadButton, OfflineButton, OnlineButton, SelectionButton}, {}, parent)
{
    _searchViewModel = new Mvvm::SearchViewModel(_context, this);
    // The resource key is built from the element's name: MarkReadButton takes its label from
    // Shelf_MarkReadButton, the same text the shelf page uses.
    for (const QString& element : _bar.Primary())
        _bar.SetLabel(element, Strings::Get(QStringLiteral("Shelf_") + element));
}

SearchPage::~SearchPage() = default;

void SearchPage::OnNavigatedTo(const NavigationEventArgs& e)
{
    BookListPage::OnNavigatedTo(e);
    if (e.Parameter.canConvert<Common::SearchParameters>()) {
        const auto parameters = e.Parameter.value<Common::SearchParameters>();
        // Without a shelf in the parameters the view model's shelf is left as it was.
        if (auto shelf = Common::ShelfParameter(parameters.Shelf)) {
            _shelf = shelf;
            _searchViewModel->Shelf = shelf;
        }
        // The smart view first, so that the first search is already narrowed by it.
        InitializeSmartView();
        SetSearchText(parameters.SearchText, true);
    } else {
        InitializeSmartView();
    }
    // A random book behind the results, a second after arriving.
    Common::PageImageProvider::EnsureInstalled(qmlEngine(this));
    _searchViewModel->Load();
    // Each arrival makes its own timer, and OnNavigatedFrom stops and drops it.
    _searchUpdate = new QTimer(this);
    _searchUpdate->setInterval(TimerIntervalMs);
    connect(_searchUpdate, &QTimer::timeout, this, &SearchPage::SearchUpdate_Tick);
    _searchUpdate->start();
    UpdateCommandBar();
}

void SearchPage::OnNavigatedFrom(const NavigationEventArgs& e)
{
    // Coming back here shows the last search, not the one the page was opened with.
    if (auto* frame = GetFrame(); frame && e.Mode == NavigationMode::New && !frame->BackStack().isEmpty()
                                  && frame->BackStack().last().SourcePageType == Common::PageNames::Search) {
        // Works on a copy of the entry and puts it back at the same index. With three entries the
        // last index is 2: entry 2 is removed and the changed one inserted at 2, so the order of
        // the stack stays. Only a forward navigation qualifies, because only then is the last
        // entry the one for this page.
        PageStackEntry entry = frame->BackStack().last();
        auto parameters = entry.Parameter.value<Common::SearchParameters>();
        parameters.SearchText = _searchViewModel ? _searchViewModel->SearchText() : _searchBoxText;
        entry.Parameter = QVariant::fromValue(parameters);
        const int last = int(frame->BackStack().size()) - 1;
        frame->RemoveBackStackEntryAt(last);
        frame->InsertBackStackEntry(last, entry);
    }
    BookListPage::OnNavigatedFrom(e);
    if (_searchUpdate) {
        // Stopped explicitly because deleteLater waits for the event loop, and a tick in between
        // would still reach the page.
        _searchUpdate->stop();
        _searchUpdate->deleteLater();
        _searchUpdate = nullptr;
    }
    if (_searchViewModel)
        _searchViewModel->Dispose();
}

void SearchPage::InitializeSmartView()
{
    // The saved smart view is shown and applied: a name that does not filter would lie.
    const auto& current = Model::Settings::Instance().CurrentSmartView;
    // No saved view, the plain library view and a view that is not a library view all end in the
    // unfiltered state with the "all" name.
    if (current && current->ViewType != SmartViewType::Library && SmartView::IsLibraryView(current->ViewType)) {
        _searchViewModel->SmartView = SmartView(current->ViewType);
        SetSmartViewCurrentName(SmartView::GetSmartViewName(current->ViewType));
    } else {
        _searchViewModel->SmartView.reset();
        SetSmartViewCurrentName(Strings::Get("Library_AllViewName"));
    }
}

void SearchPage::SetSearchText(const QString& text, bool focus)
{
    // The box and the view model get the same text together. When the view then reports the change
    // through SearchBox_TextChanged, the next due tick finds both equal and does not search again.
    _searchBoxText = text;
    _searchViewModel->SetSearchText(text);
    Q_EMIT SearchBoxTextRequested(text, focus);
}

void SearchPage::SearchBox_TextChanged(const QString& text)
{
    _searchBoxText = text;
    // Restarted on every change, so the quiet time counts from the last keystroke and not from the
    // first.
    _lastInput.start();
}

void SearchPage::SearchUpdate_Tick()
{
    // With a tick every 250 ms and a last keystroke at 100 ms, the tick at 250 sees 150 ms and
    // waits, and the tick at 500 sees 400 ms and searches. An elapsed time of exactly 350 ms still
    // waits. An invalid clock means that nothing was typed since the last handled pause.
    if (!_lastInput.isValid() || _lastInput.elapsed() <= QuietTimeMs)
        return;
    // Marks the typing as handled, or every later tick would pass the check above again.
    _lastInput.invalidate();
    // The box only repeats the text searched already (a hand-over from the main page): the
    // results, and "No results", stay until another text is searched.
    if (_searchBoxText == _searchViewModel->SearchText())
        return;
    _searchViewModel->SetSearchText(_searchBoxText);
    UpdateCommandBar();
}

bool SearchPage::HasFolders() const
{
    return !Library::Instance().Folders.empty();
}

void SearchPage::SelectSmartView(int viewType)
{
    const auto type = SmartViewType(viewType);
    SetSmartViewCurrentName(SmartView::GetSmartViewName(type));
    // The library view is the absence of a filter, so it resets the optional instead of storing a
    // view. InitializeSmartView treats the saved view the same way.
    if (type == SmartViewType::Library)
        _searchViewModel->SmartView.reset();
    else
        _searchViewModel->SmartView = SmartView(type);
    _searchViewModel->RefreshResults();
    UpdateCommandBar();
}

void SearchPage::UpdateCommandBarWidth(double width)
{
    if (!_bar.IndexesAreSet())
        _bar.SetCommandBarIndexesInTags();
    const auto layout = CommandBarLayout::LayoutForWidth(width);
    // Only a width that falls into another layout rebuilds the bar, so most steps of a window
    // resize end here.
    if (layout == _bar.CurrentLayout)
        return;
    _bar.CurrentLayout = layout;
    UpdateCommandBar();
}

void SearchPage::UpdateCommandBar()
{
    // Recomputed from the whole selection on each call, so this must run after anything that
    // changes the selection or the state of the selected books.
    const Mvvm::CommandBarButtonsStatus status(GetSelectedItems(), *_context);
    const bool hasFolders = HasFolders();
    _bar.SetShown(SelectionButton, hasFolders);
    _bar.SetChecked(SelectionButton, _isSelectionMode);
    _bar.SetShown(MarkReadButton, status.MarkRead);
    _bar.SetShown(MarkunreadButton, status.MarkUnread);
    _bar.SetShown(OfflineButton, status.Offline);
    _bar.SetShown(OnlineButton, status.Online);
    // The filter gives its place to the selection commands, and without library folders there is
    // nothing to filter.
    _bar.SetShown(QStringLiteral("SmartViewFilterSelection"), hasFolders && !_isSelectionMode);
    NotifyCommandBar();
}

QList<LibraryItemViewModel*> SearchPage::AllItems() const
{
    return _searchViewModel ? _searchViewModel->Results() : QList<LibraryItemViewModel*>();
}

void SearchPage::ItemClick(LibraryItemViewModel* vm)
{
    // The tile is passed as a guarded pointer, because new results may delete it while the task is
    // waiting.
    Guarded(OpenItem(QPointer<LibraryItemViewModel>(vm)), QStringLiteral("ItemsGridView"));
}

QCoro::Task<void> SearchPage::OpenItem(QPointer<LibraryItemViewModel> vm)
{
    if (!vm)
        co_return;
    const auto book = vm->SourceBook();
    if (!book)
        co_return;
    // A local book opens at once, and so does a remote one that is already downloaded. A remote
    // book without a download goes to StartOrCancelDownload instead, and the page stays.
    if (!vm->IsRemote() || book->IsDownloaded) {
        if (GetFrame())
            GetFrame()->Navigate(Common::PageNames::Read, QVariant::fromValue(book));
        co_return;
    }
    co_await StartOrCancelDownload(vm);
}

void SearchPage::BuildContextMenu()
{
    BookListPage::BuildContextMenu();
    const auto selected = GetSelectedItems();
    const Mvvm::CommandBarButtonsStatus status(selected, *_context);
    // The separator is added only when an entry follows it.
    if (status.Offline || status.Online)
        AddContextSeparator();
    if (status.Offline)
        AddContextCommand(QStringLiteral("Appbar_AvailableOffline/Label"));
    if (status.Online)
        AddContextCommand(QStringLiteral("Appbar_OnlineOnly/Label"));
    // Offered for exactly one tile, since OpenFolderOfSelection looks only at the first selected
    // item.
    if (selected.size() == 1)
        AddContextCommand(OpenFolderKey);
}

void SearchPage::OpenFolderOfSelection()
{
    const auto selected = GetSelectedItems();
    if (selected.isEmpty())
        return;
    const auto book = selected.first()->SourceBook();
    if (!book || !GetFrame())
        return;
    // A book whose shelf is not found leaves the page where it is.
    if (const auto shelf = Library::Instance().FindShelf(book))
        GetFrame()->Navigate(Common::PageNames::Shelf, QVariant::fromValue(shelf));
}

QCoro::Task<void> SearchPage::RunContextCommand(QString key)
{
    if (key == QLatin1String("Appbar_MarkRead/Label")) {
        co_await MarkAsRead(true);
    } else if (key == QLatin1String("Appbar_MarkUnread/Label")) {
        co_await RunCommand(MarkunreadButton);
    } else if (key == QLatin1String("Appbar_AvailableOffline/Label")) {
        co_await RunCommand(OfflineButton);
    } else if (key == QLatin1String("Appbar_OnlineOnly/Label")) {
        co_await RunCommand(OnlineButton);
    } else if (key == OpenFolderKey) {
        OpenFolderOfSelection();
    }
}

QCoro::Task<void> SearchPage::RunCommand(QString element)
{
    // The page may be deleted while a command is awaited, so each use of it after a co_await goes
    // through this check.
    QPointer<SearchPage> self(this);
    if (element == MarkReadButton || element == MarkunreadButton) {
        co_await MarkAsRead(element == MarkReadButton);
        if (self)
            SwitchSelectionMode(false);
    } else if (element == OfflineButton || element == OnlineButton) {
        if (element == OfflineButton)
            co_await SetOffline();
        else
            co_await SetOnline();
        if (self)
            SwitchSelectionMode(false);
    } else if (element == SelectionButton) {
        // The bar's checked state says whether selection mode is to be on or off.
        SwitchSelectionMode_Click(_bar.IsChecked(SelectionButton));
    }
    if (self)
        UpdateCommandBar();
}

} // namespace Quillbeck::Vellix::App::Controls
