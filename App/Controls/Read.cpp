/*
 * Runs one visit to a book. Arriving starts a coroutine that opens the book, asks the reader what
 * it must, and then either leaves for the shelf or switches reading on. From there keys, taps and
 * the wheel mostly end in GoForward and GoBackward, which scroll inside the page first and turn it
 * through the view model's commands once nothing is left to scroll. The view model answers with
 * property names, which trigger the scroll restore and the reload offer. Leaving saves the offsets
 * and then disposes the view model, so the opening coroutine checks page and view model again
 * after its waits.
 */
#include "Controls/Read.h"

#include "Common/DialogService.h"
#include "Common/FolderPickerNavigationData.h"
#include "Common/ImageSourceHelper.h"
#include "Common/NavigationParameters.h"
#include "Common/ReviewManager.h"
#include "Common/Strings.h"
#include "Common/WindowManager.h"
#include "Controls/MainPage.h"
#include "Controls/UserControls/PartialCircle.h"
#include "Framework/Utils/Exceptions.h"
#include "Framework/Utils/ThreadHelper.h"
#include "Model/Helpers/CustomPath.h"
#include "Mvvm/PageViewModel.h"

#include <QEasingCurve>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QPropertyAnimation>
#include <QQmlEngine>
#include <QStyleHints>

#include <cmath>

Q_LOGGING_CATEGORY(lcReadPage, "vellix.app.readpage")

namespace Quillbeck::Vellix::App::Controls {

using Common::DialogCommand;
using Common::DialogService;
using Common::Strings;
using Framework::Utils::ThreadHelper;
namespace Pages = Common::PageNames;

// The view model is a QObject child of the page, so Qt deletes it with the page; the raw pointer
// needs no delete. Coroutines that may outlive the page hold it through a QPointer instead.
Read::Read(QQuickItem* parent) : BasePage(parent), _readViewModel(new Mvvm::ReadViewModel({}, this))
{
    SetAllowLandscape(true);
    connect(_readViewModel, &Mvvm::ViewModelBase::PropertyChanged, this, &Read::ViewModelPropertyChanged);
    _cursorMoveTimer.setInterval(CursorCheckMs);
    connect(&_cursorMoveTimer, &QTimer::timeout, this, &Read::CursorTick);
    _middleTapTimer.setSingleShot(true);
    // Whether to show or hide is decided when the timer fires, not when the tap came, so a change
    // of the controls during the wait is taken into account.
    connect(&_middleTapTimer, &QTimer::timeout, this, [this] {
        if (_controlsVisible)
            HideControls(true);
        else
            ShowControls(true, false);
    });
}

Read::~Read() = default;

// The base class completes first. The connection names this page as its context object, so Qt
// drops it when the page is destroyed and the lambda never runs on a dead page.
void Read::componentComplete()
{
    BasePage::componentComplete();
    Common::PageImageProvider::EnsureInstalled(qmlEngine(this));
    if (MainPage* main = MainPage::Instance())
        connect(main, &MainPage::ShellChanged, this, [this] {
            // MenuInset() reads the live width, while _menuInset remembers the last one announced.
            // Comparing them keeps the many possible shell changes from making the layout bind
            // again when the width stayed the same.
            if (MenuInset() != _menuInset) {
                _menuInset = MenuInset();
                Q_EMIT MenuInsetChanged();
            }
        });
    _menuInset = MenuInset();
}

double Read::MenuInset() const
{
    MainPage* main = MainPage::Instance();
    return main ? main->CompactPaneLength() : 0;
}

// Depth-first search through the visual children, starting with the page itself; the first item
// with the name wins and null means there is none. The lambda calls itself through the
// std::function it captures by reference, which is sound because the search ends before the
// function returns.
QQuickItem* Read::FindItem(const QString& name) const
{
    std::function<QQuickItem*(QQuickItem*)> find = [&find, &name](QQuickItem* item) -> QQuickItem* {
        if (item->objectName() == name)
            return item;
        for (QQuickItem* child : item->childItems())
            if (QQuickItem* found = find(child))
                return found;
        return nullptr;
    };
    return find(const_cast<Read*>(this));
}

void Read::FlipView1_GotFocus()
{
    if (QQuickItem* target = FindItem(QStringLiteral("LoseFocusObject")))
        target->forceActiveFocus(Qt::OtherFocusReason);
}

// Pages count from 0, so page index 50 of 200 gives 0.25. Both numbers are cast to double because
// an integer division would give 0, and an empty book is skipped to avoid dividing by zero.
void Read::ShowProgress()
{
    auto* gauge = qobject_cast<ProgressGauge*>(FindItem(QStringLiteral("ProgressGauge")));
    const int count = _readViewModel->PageCount();
    if (gauge && count > 0)
        gauge->UpdateForceShow(double(_readViewModel->CurrentPage()) / double(count));
}

Frame* Read::ContentFrame() const
{
    MainPage* page = MainPage::Instance();
    return page ? page->ContentFrame() : nullptr;
}

// ---- life cycle ---------------------------------------------------------------------------

void Read::OnNavigatedTo(const NavigationEventArgs& e)
{
    BasePage::OnNavigatedTo(e);
    HideControls(false);
    ThreadHelper::FireAndForget(OnNavTo(Common::BookParameter(e.Parameter)), "opening a book");
}

// Each wait can outlast the page: the reader may leave while a dialog is open or a file is read.
// The book pointer lives in the coroutine's own frame, the services are held by a shared handle,
// and the page and view model are watched through QPointers that turn null when the objects die.
QCoro::Task<void> Read::OnNavTo(Model::BookPtr book)
{
    QPointer<Read> self(this);
    QPointer<Mvvm::ReadViewModel> vm = _readViewModel;
    auto services = vm->SharedServices();
    bool failed = false;
    bool failedOnNetwork = false;
    if (!book) {
        failed = true;
    } else {
        Common::WindowManager::SetAppBarText(book->FriendlyName);
        // The history is put in order before anything can fail, so every later way out already
        // finds a sensible back stack.
        EditBackStack(book);
        // A remote book that is not downloaded is never opened here. Whatever the answer, the
        // coroutine ends on the shelf; only "Yes" runs the download first.
        if (book->IsRemote && !book->IsDownloaded) {
            QList<DialogCommand> commands{{Strings::Get("Yes"), QStringLiteral("0")},
                                          {Strings::Get("No"), QStringLiteral("1")}};
            QString chosen;
            try {
                chosen = co_await DialogService::Instance()->ShowAsync(Strings::Get("Read_OpenRemoteFailedDownloadNow"),
                                                                       Strings::Get("Read_OpenFailedTitle"),
                                                                       std::move(commands), QStringLiteral("1"));
            } catch (const std::exception& error) {
                qCWarning(lcReadPage) << "The download question failed:" << error.what();
            }
            // If the question itself failed, chosen is still empty and counts as a "No".
            if (chosen == QLatin1String("0")) {
                try {
                    auto download = services->Download(book);
                    co_await std::move(download);
                } catch (const std::exception& error) {
                    // Saying "Yes" and seeing nothing would be worse than an error.
                    DialogService::Instance()->ShowGenericError(QString::fromUtf8(error.what()));
                }
            }
            // The download may have taken long enough for the page to be gone, in which case there
            // is nothing left to navigate away from.
            if (self)
                LeaveForShelf(book);
            co_return;
        }
        try {
            auto opening = vm->OpenBook(book);
            // A missing file is told apart from other failures because only then does the path
            // matter: on a network path the dialog gains a line about the network. Both handlers
            // end in the same failure dialog below.
            co_await std::move(opening);
        } catch (const Framework::Utils::FileNotFoundException& error) {
            qCWarning(lcReadPage) << "The book cannot be opened:" << error.what();
            failed = true;
            failedOnNetwork = Model::Helpers::CustomPath::IsNetworkPath(book->FullPath);
        } catch (const std::exception& error) {
            qCWarning(lcReadPage) << "The book cannot be opened:" << error.what();
            failed = true;
        }
        // OnNavigatedFrom disposes the view model while the page object can still be alive, so a
        // live pointer is not enough. Without the IsDisposed check a page already left would go on
        // to show dialogs and start its timers.
        if (!self || !vm || vm->IsDisposed())
            co_return;
    }
    // The description is built up line by line: the general text, then the network hint, then the
    // EPUB hint, each only where it applies. A null book also arrives here, which is why book is
    // tested before its type is read.
    if (failed) {
        QString description = Strings::Get("Read_OpenFailedDesc");
        if (failedOnNetwork)
            description += QLatin1Char('\n') + Strings::Get("Read_ErrorCantFindNetworkPath");
        if (book && book->Type == Model::BookType::Epub)
            description += QLatin1Char('\n') + Strings::Get("Read_EpubTextIsNotManaged");
        QList<DialogCommand> commands{{Strings::Get("Read_OpenFailedGoToLibrary"), QStringLiteral("0")}};
        try {
            co_await DialogService::Instance()->ShowAsync(description, Strings::Get("Read_OpenFailedTitle"),
                                                          std::move(commands));
        } catch (const std::exception& error) {
            qCWarning(lcReadPage) << "The failure dialog failed:" << error.what();
        }
        if (self)
            LeaveForShelf(book);
        co_return;
    }
    // From here book is not null, since a null one set failed and returned above. The last page
    // has index PageCount - 1, so a 20-page book asks at page 19. A one-page book is always on its
    // last page, and the lower limit of 2 keeps it from asking at every opening.
    if (book->CurrentPage == book->PageCount - 1 && book->PageCount >= 2) {
        QList<DialogCommand> commands{{Strings::Get("Read_BookAlreadyReadFirstPage"), QStringLiteral("0")},
                                      {Strings::Get("Read_BookAlreadyReadCurrentPage"), QStringLiteral("1")}};
        // The question is a courtesy: if it fails, the book stays where it was and the open goes on.
        QString chosen;
        try {
            chosen = co_await DialogService::Instance()->ShowAsync(Strings::Get("Read_BookAlreadyReadDesc"),
                                                                   Strings::Get("Read_BookAlreadyReadTitle"),
                                                                   std::move(commands), QStringLiteral("1"));
        } catch (const std::exception& error) {
            qCWarning(lcReadPage) << "The already-read question failed:" << error.what();
        }
        if (!self || !vm || vm->IsDisposed())
            co_return;
        // Only an explicit "0" rewinds; an empty answer or "1" keeps the saved page.
        if (chosen == QLatin1String("0"))
            vm->SetCurrentPage(0);
    }
    // Best-effort: the live tile follows the book being read.
    ThreadHelper::FireAndForget(vm->Services()->UpdateAppTile(book), "live tile of the open book");
    // Reached only when the book is open and the page is still in use. The clock starts before the
    // timer so that the first tick has a valid time to measure from, and the focus moves last so
    // the keys reach the page.
    _reading = true;
    Q_EMIT IsReadingChanged();
    _cursorLastMoved.start();
    _cursorMoveTimer.start();
    FlipView1_GotFocus();
}

// Goes to the shelf that holds the book. The parameter stays empty for a null book, for the root
// shelf, and when the lookup fails, so the shelf page is still opened in those cases.
void Read::LeaveForShelf(const Model::BookPtr& book)
{
    Frame* frame = ContentFrame();
    if (!frame)
        return;
    QVariant parameter;
    if (book) {
        try {
            Model::ShelfPtr shelf = _readViewModel->Services()->FindShelf(book);
            if (shelf && !_readViewModel->Services()->IsRootShelf(shelf))
                parameter = QVariant::fromValue(shelf);
        } catch (const std::exception& error) {
            qCWarning(lcReadPage) << "The book's shelf is unknown:" << error.what();
        }
    }
    // The shelf takes this page's place: Back must not open the failed page again.
    const int depth = frame->BackStackDepth();
    // The entry is removed only if navigating really added one. With a depth of 2 the navigation
    // makes it 3, and the entry at index 2, this page, is taken out; if the depth did not grow,
    // the last entry belongs to another page and must stay.
    if (frame->Navigate(Pages::Shelf, parameter) && frame->BackStackDepth() > depth)
        frame->RemoveBackStackEntryAt(frame->BackStackDepth() - 1);
}

// Drops earlier reading pages from the history, so that going from book to book does not pile them
// up and Back leads out of reading rather than to the previous book.
void Read::EditBackStack(const Model::BookPtr& book)
{
    Frame* frame = ContentFrame();
    if (!frame)
        return;
    // Runs from the end down: removing entry i shifts only the entries after it, which have been
    // looked at already. Counting upwards would skip the entry that moves into the gap.
    for (int i = frame->BackStackDepth() - 1; i >= 0; --i)
        if (frame->BackStack().at(i).SourcePageType == Pages::Read)
            frame->RemoveBackStackEntryAt(i);
    // With no history left, as when reading is the first page opened, a shelf entry is put in so
    // that Back has somewhere to go. A failed lookup leaves the parameter empty, and the entry is
    // added all the same.
    if (frame->BackStackDepth() == 0) {
        QVariant parameter;
        try {
            Model::ShelfPtr shelf = _readViewModel->Services()->FindShelf(book);
            if (shelf && !_readViewModel->Services()->IsRootShelf(shelf))
                parameter = QVariant::fromValue(shelf);
        } catch (const std::exception&) {
        }
        frame->InsertBackStackEntry(0, PageStackEntry{Pages::Shelf, parameter});
    }
    // The entries were changed behind the shell's back, so it is told to look at them again, even
    // when nothing was removed.
    MainPage::UpdateBackNavigation();
}

void Read::OnNavigatedFrom(const NavigationEventArgs& e)
{
    BasePage::OnNavigatedFrom(e);
    // The clean-up runs once per page object; nothing sets _left back to false.
    if (_left)
        return;
    _left = true;
    Common::WindowManager::ResetAppBarText();
    ToggleCursor(true);
    _cursorMoveTimer.stop();
    _middleTapTimer.stop();
    // This order matters. The coroutine runs at once up to its first wait, and by then it has read
    // the book, the scroller's position and the services handle. Disposing first would take the
    // view model away before it was asked for them.
    ThreadHelper::FireAndForget(MemorizeScrollOffsets(), "saving the scroll offsets");
    _readViewModel->Dispose();
    // When another book follows, its own page hides the bars anyway, so showing them here would
    // only make them flicker. The call is forced because the reader may leave while the book is
    // still loading, when ShowControls otherwise does nothing.
    if (e.SourcePageType != Pages::Read)
        ShowControls(true, true);
    _reading = false;
    Q_EMIT IsReadingChanged();
}

void Read::ViewModelPropertyChanged(const QString& name)
{
    if (name == QLatin1String("PageMode")) {
        _readViewModel->ReloadPages();
    } else if (name == QLatin1String("IsLoading")) {
        // _loading starts as true and is cleared here for good, so only the first end of loading
        // restores the offsets. Later loads, such as after a change of page mode, leave the scroll
        // position alone.
        if (!_readViewModel->IsLoading() && _loading) {
            _loading = false;
            RestoreScrollOffsets();
        }
    } else if (name == QLatin1String("ForceReloadComicBook")) {
        // The view model may raise this more than once; the flag limits the page to a single
        // offer.
        if (!_readViewModel->ForceReloadComicBook() || _reloadOffered)
            return;
        _reloadOffered = true;
        // The page is passed as a parameter, not captured. Parameters are kept in the coroutine's
        // frame, whereas captures live in the lambda object, which is gone once this block ends
        // while the dialog is still open.
        auto offer = [](QPointer<Read> self) -> QCoro::Task<void> {
            QList<DialogCommand> commands{{QStringLiteral("Yes"), QStringLiteral("0")},
                                          {QStringLiteral("No"), QStringLiteral("1")}};
            const QString chosen = co_await DialogService::Instance()->ShowAsync(
                Strings::Get("Read_VellixFailedOpen"), QStringLiteral("Oops :("), std::move(commands),
                QStringLiteral("1"));
            if (!self)
                co_return;
            // The book is fetched before the preloaded pages are cleared and before navigating,
            // since leaving this page disposes its view model. "Yes" opens the same book in a new
            // reading page; any other answer goes back.
            Model::BookPtr book = self->_readViewModel->GetBook();
            self->_readViewModel->ClearPreload(true);
            if (chosen == QLatin1String("0") && self->ContentFrame())
                self->ContentFrame()->Navigate(Pages::Read, QVariant::fromValue(book));
            else
                self->Back_Click();
        };
        ThreadHelper::FireAndForget(offer(QPointer<Read>(this)), "reload offer");
    }
}

// The counterpart of MemorizeScrollOffsets. Offsets of 0 and 0 are where a page starts anyway, so
// no timer is set for them. The values are copied now, and the timer has the page as its context,
// so it does not fire once the page is destroyed.
void Read::RestoreScrollOffsets()
{
    Model::BookPtr book = _readViewModel->GetBook();
    if (!book || (book->ScrollOffsetX == 0 && book->ScrollOffsetY == 0))
        return;
    const double x = book->ScrollOffsetX;
    const double y = book->ScrollOffsetY;
    // The first page is laid out by then.
    QTimer::singleShot(250, this, [this, x, y] {
        if (QQuickItem* scroller = GetScroller()) {
            // The window may be smaller or larger than when the offset was saved. With content
            // 1800 high in a view of 1000 the limit is 800, so a saved 950 becomes 800. The limit
            // is kept at 0 or more because std::clamp needs its upper bound not to lie below the
            // lower one.
            const double maxX = std::max(0.0, scroller->property("contentWidth").toDouble() - scroller->width());
            const double maxY = std::max(0.0, scroller->property("contentHeight").toDouble() - scroller->height());
            scroller->setProperty("contentX", std::clamp(x, 0.0, maxX));
            scroller->setProperty("contentY", std::clamp(y, 0.0, maxY));
        }
    });
}

// The page is told whether preloading is enabled, the view model whether it is suspended, hence
// the negation.
void Read::SetPreloadingStatus(bool enabled)
{
    _readViewModel->SetIsPreloadingSuspended(!enabled);
}

// A PDF on a network path gets its parser reopened before preloading resumes, so the pages loaded
// next go through the new one. If no book was ever fully opened, preloading is left as it is.
QCoro::Task<void> Read::OnAppResume()
{
    Model::BookPtr book = _readViewModel->GetBook();
    if (book && book->Type == Model::BookType::Pdf && Model::Helpers::CustomPath::IsNetworkPath(book->FullPath))
        co_await _readViewModel->ReopenParser();
    // A window shown again goes on loading the pages around the current one.
    if (_reading)
        _readViewModel->SetIsPreloadingSuspended(false);
}

// Everything taken from the view model and the scroller is read before the first wait, because
// OnNavigatedFrom disposes the view model right after starting this. Failing to save is only
// logged: the reader merely starts at the top of the page next time.
QCoro::Task<void> Read::MemorizeScrollOffsets()
{
    Model::BookPtr book = _readViewModel->GetBook();
    QQuickItem* scroller = GetScroller();
    if (!book || !scroller)
        co_return;
    auto services = _readViewModel->SharedServices();
    try {
        auto saving = services->SaveScrollOffset(book, scroller->property("contentX").toDouble(),
                                                 scroller->property("contentY").toDouble());
        co_await std::move(saving);
    } catch (const std::exception& error) {
        qCInfo(lcReadPage) << "The scroll offsets were not saved:" << error.what();
    }
}

void Read::Read_SizeChanged(double width, double height, double devicePixelRatio)
{
    _readViewModel->SetScreenBounds(width, height, devicePixelRatio);
}

// ---- keys and taps ------------------------------------------------------------------------

bool Read::HandleKeyboard(int key, int modifiers)
{
    if (auto* main = MainPage::Instance(); main && main->SearchBoxHasFocus())
        return false;
    Mvvm::ReadViewModel* vm = _readViewModel;
    // Only the Control flag counts; Shift or a lock key held with it changes nothing.
    const bool ctrl = (modifiers & Qt::ControlModifier) != 0;
    // Reading from right to left swaps only the Left and Right keys. Down, Up and Space follow the
    // reading order in both directions.
    const bool manga = vm->IsManga();
    switch (key) {
    case Qt::Key_Backspace:
    case Qt::Key_Back:
        Back_Click();
        return true;
    case Qt::Key_Escape:
        // In full screen the usual way out comes first; the controls still answer a tap.
        if (Common::WindowManager::IsFullScreen())
            ToggleFullScreen();
        else
            SwitchControls();
        return true;
    case Qt::Key_Space:
    case Qt::Key_Down:
        GoForward();
        return true;
    // Page Up and Page Down turn the page outright, without the scrolling that GoForward and
    // GoBackward do first; with Control they change the book.
    case Qt::Key_PageUp:
        ctrl ? PreviousBook_Click() : GoToPrevPage();
        return true;
    case Qt::Key_PageDown:
        ctrl ? NextBook_Click() : GoToNextPage();
        return true;
    case Qt::Key_End:
        // These jumps do not pass through GoToNextPage, so they must ask for the reposition and
        // show the gauge themselves.
        ExecuteActionThatNeedsFlipViewRebind([vm] { vm->GoToLastPage(); });
        ShowProgress();
        return true;
    case Qt::Key_Home:
        ExecuteActionThatNeedsFlipViewRebind([vm] { vm->GoToFirstPage(); });
        ShowProgress();
        return true;
    case Qt::Key_Left:
        // Alt+Left is tested before the page turn, otherwise the usual key for going back would
        // turn a page.
        if ((modifiers & Qt::AltModifier) != 0) {
            Back_Click();
            return true;
        }
        manga ? GoForward() : GoBackward();
        return true;
    case Qt::Key_Up:
        GoBackward();
        return true;
    case Qt::Key_Right:
        manga ? GoBackward() : GoForward();
        return true;
    case Qt::Key_F:
        if (!ctrl) {
            vm->CycleFitMode();
            Notify(vm->FitModeLabel());
        } else {
            ToggleFullScreen();
        }
        return true;
    case Qt::Key_M:
        // The result of ToggleManga is dropped here, so a failure by key is only logged, while
        // ToggleManga_Click shows a dialog.
        ThreadHelper::FireAndForget(
            [](QPointer<Read> self) -> QCoro::Task<void> {
                if (self)
                    co_await self->ToggleManga(true);
            }(QPointer<Read>(this)),
            "switching the reading direction");
        return true;
    case Qt::Key_N: {
        vm->CycleDimmerOpacity();
        Notify(Strings::Get("Settings_ShortcutCycleNightMode/Text") + QLatin1Char(' ') + QString::number(vm->DimmerPercent())
               + QStringLiteral(" %"));
        return true;
    }
    case Qt::Key_P:
        vm->CyclePageMode();
        Notify(vm->PageModeLabel());
        return true;
    default:
        return false;
    }
}

// Splits the width into a quarter, a half and a quarter. At a width of 1000, taps beyond 750 go
// right, taps below 250 go left, and 250 to 750 inclusive is the middle. A side tap acts at once
// and cancels a waiting middle tap, so the bars do not pop up after the page has turned.
void Read::Container_Tapped(double posX, double width)
{
    const double q = width * 0.25;
    const bool manga = _readViewModel->IsManga();
    if (posX > 3 * q) {
        _middleTapTimer.stop();
        manga ? GoBackward() : GoForward();
    } else if (posX < q) {
        _middleTapTimer.stop();
        manga ? GoForward() : GoBackward();
    } else {
        // The controls wait to see whether a second tap makes this a double tap (a zoom).
        if (_readViewModel->IsLoading())
            return;
        _middleTapTimer.start(DoubleTapDelayMs);
    }
}

// In the middle, the timer started by the first tap is stopped, so the bars stay as they are and
// only the zoom happens. The growing counter gives the layout a new value each time. At the sides
// a double tap is simply one more tap, so quick tapping keeps turning pages.
void Read::Container_DoubleTapped(double posX, double width)
{
    const double q = width * 0.25;
    if (posX >= q && posX <= 3 * q) {
        _middleTapTimer.stop();
        _zoomRequest += 1;
        Q_EMIT zoomToggled();
        return;
    }
    Container_Tapped(posX, width);
}

void Read::OnWheel(double angleDeltaY)
{
    if (angleDeltaY == 0)
        return;
    // One notch is one step; a burst of events from a fast wheel is not a dozen pages.
    if (_lastWheelStep.isValid() && _lastWheelStep.elapsed() < 250)
        return;
    _lastWheelStep.start();
    if (angleDeltaY < 0)
        GoForward();
    else
        GoBackward();
}

void Read::Container_RightTapped()
{
    SwitchControls();
}

void Read::Controls_Tapped()
{
    HideControls(true);
}

QQuickItem* Read::FlipView() const
{
    return FindItem(QStringLiteral("FlipView1"));
}

// The search starts at the flip view's current item, not at the page, because a neighbouring page
// can hold a scroller of the same name. Null means there is nothing to scroll, and the callers
// then turn the page directly.
QQuickItem* Read::GetScroller() const
{
    QQuickItem* flip = FlipView();
    if (!flip)
        return nullptr;
    auto* current = flip->property("currentItem").value<QQuickItem*>();
    if (!current)
        return nullptr;
    std::function<QQuickItem*(QQuickItem*)> find = [&find](QQuickItem* item) -> QQuickItem* {
        if (item->objectName() == QLatin1String("ContentScroller"))
            return item;
        for (QQuickItem* child : item->childItems())
            if (QQuickItem* found = find(child))
                return found;
        return nullptr;
    };
    return find(current);
}

// With 1500 left and a view of 1000, a step may be at most 800, so two steps are needed and each
// is 750: first 0 to 750, then 750 to 1500. Equal steps avoid a tiny last one, and 80 % keeps a
// strip of the old view visible. With no distance or no view size the offset is only capped.
double Read::DetermineNewDownOffset(double offset, double scrollable, double viewport)
{
    const double d = scrollable - offset;
    const double step = viewport * 80 / 100;
    if (d <= 0 || step <= 0)
        return std::min(offset, scrollable);
    const int n = std::max(1, int(std::ceil(d / step)));
    return std::min(offset + d / n, scrollable);
}

// The mirror image, with the top as its goal: from 1700 in a view of 1000 three steps are needed,
// so the next stop is about 1133, then 567, then 0.
double Read::DetermineNewUpOffset(double offset, double viewport)
{
    const double d = offset;
    const double step = viewport * 80 / 100;
    if (d <= 0 || step <= 0)
        return std::max(offset, 0.0);
    const int n = std::max(1, int(std::ceil(d / step)));
    return std::max(offset - d / n, 0.0);
}

// No start value is set, so the animation begins at the current position. It belongs to the
// scroller and deletes itself when it stops, so it neither leaks nor outlives its target.
void Read::SmoothScrollTo(QQuickItem* scroller, double position, ScrollAxis axis)
{
    auto* animation = new QPropertyAnimation(scroller, axis == ScrollAxis::Y ? "contentY" : "contentX", scroller);
    animation->setDuration(500);
    animation->setEasingCurve(QEasingCurve::InOutCubic);
    animation->setEndValue(position);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// Jumps without animation. Content smaller than the view gives a negative scrollable size, which
// is raised to 0 so the page is not pushed out of place.
void Read::ScrollToEdge(QQuickItem* scroller, bool end)
{
    if (!scroller)
        return;
    const double scrollableX = scroller->property("contentWidth").toDouble() - scroller->width();
    const double scrollableY = scroller->property("contentHeight").toDouble() - scroller->height();
    scroller->setProperty("contentX", end ? std::max(0.0, scrollableX) : 0.0);
    scroller->setProperty("contentY", end ? std::max(0.0, scrollableY) : 0.0);
}

// Down first, then across, then to the next page, so a page larger than the window is read in full
// before it turns. Within 10 units of the edge counts as being there, so rounding does not cost an
// extra key press. A zoomed page is not stepped through; it turns at once.
void Read::GoForward()
{
    QQuickItem* sv = GetScroller();
    if (sv && !sv->property("zoomed").toBool()) {
        const double t = ScrollviewerTreshold;
        const double y = sv->property("contentY").toDouble();
        const double x = sv->property("contentX").toDouble();
        const double scrollableY = sv->property("contentHeight").toDouble() - sv->height();
        const double scrollableX = sv->property("contentWidth").toDouble() - sv->width();
        if (y < scrollableY - t) {
            SmoothScrollTo(sv, DetermineNewDownOffset(y, scrollableY, sv->height()), ScrollAxis::Y);
            return;
        }
        if (x < scrollableX - t) {
            SmoothScrollTo(sv, DetermineNewDownOffset(x, scrollableX, sv->width()), ScrollAxis::X);
            return;
        }
    }
    GoToNextPage();
}

// The reverse of GoForward: up, then back across, then to the previous page, with the same 10
// units of tolerance at the start.
void Read::GoBackward()
{
    QQuickItem* sv = GetScroller();
    if (sv && !sv->property("zoomed").toBool()) {
        const double t = ScrollviewerTreshold;
        const double y = sv->property("contentY").toDouble();
        const double x = sv->property("contentX").toDouble();
        if (y > t) {
            SmoothScrollTo(sv, DetermineNewUpOffset(y, sv->height()), ScrollAxis::Y);
            return;
        }
        if (x > t) {
            SmoothScrollTo(sv, DetermineNewUpOffset(x, sv->width()), ScrollAxis::X);
            return;
        }
    }
    GoToPrevPage();
}

// The action must come first: the layout answers the signal by going to the current item, which
// has to be the new one by then.
void Read::ExecuteActionThatNeedsFlipViewRebind(const std::function<void()>& action)
{
    action();
    Q_EMIT repositionRequested();
}

void Read::GoToNextPage()
{
    Mvvm::ICommand* command = _readViewModel->GoToNextPage();
    if (!command->CanExecute()) {
        // The end of the book: the bars with the next book, and now and then the review ask.
        ThreadHelper::FireAndForget(Common::ReviewManager::Instance().RemindReviewIfNecessary(false),
                                    "review reminder");
        ShowControls(true, false);
        return;
    }
    // After the turn the gauge reads the new page number, and the scroller is looked up afresh
    // because the current item may have changed. Going forward starts at the beginning of the
    // page; GoToPrevPage starts at its end, so reading backwards continues where it left off.
    ExecuteActionThatNeedsFlipViewRebind([command] { command->Execute(); });
    ShowProgress();
    ScrollToEdge(GetScroller(), false);
}

void Read::GoToPrevPage()
{
    Mvvm::ICommand* command = _readViewModel->GoToPrevPage();
    if (!command->CanExecute()) {
        ShowControls(true, false);
        return;
    }
    ExecuteActionThatNeedsFlipViewRebind([command] { command->Execute(); });
    ShowProgress();
    ScrollToEdge(GetScroller(), true);
}

// With page 5 current, an item whose first image is 3 gives 1 and opens at its end, as one comes
// to it by going back; images 5 and 7 give 0. Objects of another type and items without an index
// also give 0.
int Read::ScrollPositionFor(QObject* object) const
{
    auto* item = qobject_cast<Mvvm::PageViewModel*>(object);
    // The blank beside the cover (-1) is no page before the current one.
    if (item && item->Image1Index && *item->Image1Index >= 0 && *item->Image1Index < _readViewModel->CurrentPage())
        return 1;
    return 0;
}

void Read::Back_Click()
{
    // The live tile stops naming a book the reader has put down.
    ThreadHelper::FireAndForget(_readViewModel->Services()->ClearAppTile(), "clearing the live tile");
    Frame* frame = ContentFrame();
    if (!frame)
        return;
    // GoBack fails when there is no history, and the shelf is opened instead so the reader is
    // never stuck on the page.
    if (!frame->GoBack())
        frame->Navigate(Pages::Shelf);
}

// Changing books opens a fresh reading page instead of reusing this one. That page's EditBackStack
// then removes this one from the history.
void Read::PreviousBook_Click()
{
    if (!_readViewModel->GoToPrevBook()->CanExecute())
        return;
    HideControls(true);
    if (Frame* frame = ContentFrame())
        frame->Navigate(Pages::Read, QVariant::fromValue(_readViewModel->GetPrevBook()));
}

void Read::NextBook_Click()
{
    if (!_readViewModel->GoToNextBook()->CanExecute())
        return;
    HideControls(true);
    if (Frame* frame = ContentFrame())
        frame->Navigate(Pages::Read, QVariant::fromValue(_readViewModel->GetNextBook()));
}

void Read::ToggleFullScreen()
{
    MainPage::ToggleFullScreen();
}

void Read::ToggleManga_Click()
{
    ThreadHelper::FireAndForget(
        [](QPointer<Read> self) -> QCoro::Task<void> {
            if (!self)
                co_return;
            const bool done = co_await self->ToggleManga(false);
            if (!done && self)
                co_await DialogService::Instance()->ShowAsync(Strings::Get("Read_ToggleMangaFailedDesc"),
                                                              Strings::Get("Read_ToggleMangaFailedTitle"), {});
        }(QPointer<Read>(this)),
        "switching the reading direction");
}

// Returns false only when the switch did not happen because of a missing book, an error or a page
// that has gone. A cancelled question returns true, so that ToggleManga_Click does not report a
// failure the reader chose.
QCoro::Task<bool> Read::ToggleManga(bool)
{
    QPointer<Read> self(this);
    QPointer<Mvvm::ReadViewModel> vm = _readViewModel;
    try {
        Model::BookPtr book = vm->GetBook();
        if (!book)
            co_return false;
        const bool isManga = !vm->IsManga();
        // An isolated file is switched without asking, as the choice between this book and its
        // shelf is not offered for it.
        if (book->IsIsolatedFile()) {
            vm->SetIsManga(isManga);
            co_return true;
        }
        QList<DialogCommand> commands{{Strings::Get("Read_MangaModeJustThisOne"), QStringLiteral("0")},
                                      {Strings::Get("Read_MangaModeAllShelf"), QStringLiteral("1")}};
        if (!vm->Services()->IsPhone())
            commands.append({Strings::Get("Read_MangaModeCancel"), QStringLiteral("2")});
        const QString content = Strings::Get("Read_MangaModeDesc")
            + Strings::Get(isManga ? "Read_MangaModeRightToLeft" : "Read_MangaModeLeftToRight");
        const QString chosen = co_await DialogService::Instance()->ShowAsync(
            content, Strings::Get(isManga ? "Read_MangaModeTitle" : "Read_NotMangaModeTitle"), std::move(commands),
            QStringLiteral("2"));
        if (!self || !vm || vm->IsDisposed())
            co_return false;
        // Any answer other than the two choices counts as a cancel, and nothing has been changed
        // up to this point.
        if (chosen != QLatin1String("0") && chosen != QLatin1String("1"))
            co_return true;
        vm->SetIsManga(isManga);
        if (chosen == QLatin1String("1")) {
            auto services = vm->SharedServices();
            Model::ShelfPtr shelf = services->FindShelf(book);
            if (shelf) {
                // The open book has switched already; the others are saved one after another. If a
                // save throws, the loop ends there: earlier books keep the new direction on record
                // and the method returns false.
                for (const Model::BookPtr& other : shelf->GetAllBooks()) {
                    other->IsManga = isManga;
                    other->IsMangaSet = true;
                    auto saving = services->SaveBook(other);
                    co_await std::move(saving);
                }
            }
        }
        co_return true;
    } catch (const std::exception& error) {
        qCWarning(lcReadPage) << "The reading direction was not switched:" << error.what();
        co_return false;
    }
}

// ---- controls and cursor ------------------------------------------------------------------

void Read::SetControlsVisible(bool visible)
{
    if (_controlsVisible == visible)
        return;
    _controlsVisible = visible;
    Q_EMIT ControlsVisibilityChanged();
}

// While the book is loading the request is dropped, unless forced as OnNavigatedFrom does.
// HideControls has no such condition, so the bars can be put away at any time.
void Read::ShowControls(bool animate, bool force)
{
    if (_readViewModel->IsLoading() && !force)
        return;
    if (MainPage* main = MainPage::Instance())
        ThreadHelper::FireAndForget(main->ShowMenu(animate), "showing the menu");
    SetControlsVisible(true);
}

void Read::HideControls(bool animate)
{
    if (MainPage* main = MainPage::Instance())
        ThreadHelper::FireAndForget(main->HideMenu(animate), "hiding the menu");
    SetControlsVisible(false);
}

void Read::SwitchControls()
{
    if (_controlsVisible)
        HideControls(true);
    else
        ShowControls(true, false);
}

void Read::OnPointerMoved()
{
    _cursorLastMoved.start();
    if (_cursorHidden)
        ToggleCursor(true);
}

// The timer ticks every 1000 ms and the pointer must have rested for more than 2000 ms, so it
// vanishes roughly two to three seconds after its last move. It stays visible while the controls
// are shown, since they are there to be pointed at.
void Read::CursorTick()
{
    if (!_cursorHidden && !_controlsVisible && _cursorLastMoved.isValid() && _cursorLastMoved.elapsed() > CursorHideMs)
        ToggleCursor(false);
}

void Read::ToggleCursor(bool visible)
{
    // The field holds "hidden" and the argument "visible", so being equal to the negation means
    // the state is already right and no signal is sent.
    if (_cursorHidden == !visible)
        return;
    _cursorHidden = !visible;
    Q_EMIT CursorHiddenChanged();
}

void Read::Notify(const QString& text)
{
    if (MainPage* main = MainPage::Instance(); main && main->Notifier())
        main->Notifier()->Display(text, 1000);
}

} // namespace Quillbeck::Vellix::App::Controls
