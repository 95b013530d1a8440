/*
 * Runs the window's shell around a frame: the menu pane with its checked entry, the title bar,
 * full screen, back requests and the downloads list. Button handlers mostly ask the frame to
 * navigate; its Navigating event then moves the checked entry, and Navigated closes the pane and
 * refreshes the back button. What the view shows is kept in fields announced by the one signal
 * ShellChanged, mostly through setters that skip an unchanged value. Download and sign-out events
 * are queued to the main thread and test a guarded pointer there, since the page may be gone by
 * then.
 */
#include "Controls/MainPage.h"
#include "Controls/WarningDialog.h"

#include "Common/AnimationHelper.h"
#include "Common/AppServices.h"
#include "Common/DialogService.h"
#include "Common/FolderPickerNavigationData.h"
#include "Common/KidsCornerHelper.h"
#include "Common/Strings.h"
#include "Common/WindowManager.h"
#include "Framework/Utils/ThreadHelper.h"
#include "Model/Storage/Cloud/CloudConnector.h"
#include "Model/Storage/ConnectorFactory.h"
#include "Model/Storage/DownloadManager.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QPropertyAnimation>
#include <QWindow>

Q_LOGGING_CATEGORY(lcMainPage, "vellix.mainpage")

namespace Quillbeck::Vellix::App::Controls {

using Common::PageNames::ManageContent;
using Common::PageNames::Read;
using Common::PageNames::Search;
using Common::PageNames::Settings;
using Common::PageNames::Shelf;
using Common::Strings;
using Common::WindowManager;
using Framework::Utils::ThreadHelper;

namespace {
// The QPointer turns null when the page is destroyed, so Instance() gives null and not a stale
// pointer. With two pages the one constructed last wins.
QPointer<MainPage>& CurrentInstance()
{
    static QPointer<MainPage> instance;
    return instance;
}

// The service name is taken by value and the command list is a local, so both live in the
// coroutine until the dialog has closed, long after the caller's lambda has returned.
QCoro::Task<void> TellSignedOut(QString service)
{
    const QList<Common::DialogCommand> ok{{Strings::Get("Library_UnableToOpenBookOk"), QStringLiteral("ok")}};
    auto shown = Common::DialogService::Instance()->ShowAsync(
        Strings::Format(Strings::Get("Cloud_SignedOutText"), {service}), Strings::Get("Cloud_SignedOutTitle"), ok);
    co_await std::move(shown);
}
} // namespace

MainPage::MainPage(Frame* frame, bool menuVisible, Common::AppServices* services, QObject* parent)
    : QObject(parent)
    , _frame(frame)
    , _services(services)
    , _notifier(new OnScreenNotifier(this))
    , _titleBarBehavior(new Common::TitleBarBehavior(this))
    , _menuVisible(menuVisible)
{
    CurrentInstance() = this;
    SetHomeButtonLabel(false);
    WindowManager::SetBlackTitleBar();
    WindowManager::ResetAppBarText();
    // Both handlers capture a bare this. Their ids are kept so that the destructor can take them
    // off a frame that outlives the page.
    _navigating = _frame->Navigating.Add([this](NavigatingCancelEventArgs& e) { MainPage_Navigating(e); });
    _navigated = _frame->Navigated.Add([this](const NavigationEventArgs& e) { MainPage_Navigated(e); });
    // The frame may have navigated before this page existed, and the handlers above see later
    // moves only, so the back button and the checked entry are set once from its present state.
    WindowManager::SetBackButtonVisibility(_frame->CanGoBack());
    SetIsPaneOpen(false);
    HighlightCurrentPage();
    if (auto* window = WindowManager::Window()) {
        _windowConnections << connect(window, &QWindow::activeChanged, this,
                                      [this, window] { Current_Activated(window->isActive()); });
        _windowConnections << connect(window, &QWindow::windowStateChanged, this,
                                      &MainPage::MainPage_VisibleBoundsChanged);
    }
    MainPage_VisibleBoundsChanged();
    SetButtonsVisibility();
    SubscribeDownloads();
    SubscribeSignOuts();
}

void MainPage::ApplyDownloadsBounds()
{
    DownloadList()->ApplyVisibleBounds(WindowManager::ExtendViewIntoTitleBar(), TitleBarHeight,
                                       WindowManager::GetApplicationBounds().PageMarginToApply);
}

void MainPage::OpenDownloadedBook(Model::BookPtr book)
{
    // The list closes even for a null book; the navigation alone needs one.
    CloseDownloads();
    if (_frame && book)
        _frame->Navigate(Read, QVariant::fromValue(book));
}

// Sets the downloads list's open handler and follows the sign-out event of three cloud connectors.
// One notice is shown for each event, with the name of the service that raised it.
void MainPage::SubscribeSignOuts()
{
    using Model::FolderType;
    using Model::Storage::IConnector;
    QPointer<MainPage> self(this);
    DownloadList()->OpenBook = [self](Model::BookPtr book) {
        if (self)
            self->OpenDownloadedBook(std::move(book));
    };
    for (const FolderType type : {FolderType::OneDrive, FolderType::Dropbox, FolderType::GoogleDrive}) {
        std::shared_ptr<IConnector> connector;
        try {
            // A connector that throws is logged and skipped, so the other services are still
            // followed.
            connector = Model::Storage::ConnectorFactory::GetConnector(type);
        } catch (const std::exception& error) {
            qCWarning(lcMainPage) << "No connector to follow:" << error.what();
        }
        if (!connector)
            continue;
        _signOutSubscriptions.emplace_back(connector->SignedOut, [self, type](IConnector* sender) {
            const auto* cloud = dynamic_cast<const Model::Storage::CloudConnector*>(sender);
            // The name is copied into the queued call, because the sender pointer is used only
            // while the event is being raised. A sender that is not a CloudConnector gets its name
            // from the folder type.
            const QString service = cloud ? cloud->ServiceName()
                : type == FolderType::OneDrive ? QStringLiteral("OneDrive")
                : type == FolderType::Dropbox  ? QStringLiteral("Dropbox")
                                               : QStringLiteral("Google Drive");
            // Posted to the application object and not to the page, so the call has a valid
            // context whatever becomes of the page; self is tested on the main thread when the
            // call runs.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, service] {
                    if (self)
                        ThreadHelper::FireAndForget(TellSignedOut(service), "telling a sign-out");
                },
                Qt::QueuedConnection);
        });
    }
}

void MainPage::SubscribeDownloads()
{
    using Model::Storage::DownloadManager;
    auto manager = DownloadManager::Instance();
    QPointer<MainPage> self(this);
    // Told on the main thread, in the order the downloads started and ended.
    _downloadSubscriptions.emplace_back(manager->DownloadStarted,
                                        [self](DownloadManager*, const Model::Storage::DownloadEventArgs*) {
                                            QMetaObject::invokeMethod(
                                                QCoreApplication::instance(),
                                                [self] {
                                                    if (self)
                                                        self->Instance_DownloadStarted();
                                                },
                                                Qt::QueuedConnection);
                                        });
    _downloadSubscriptions.emplace_back(manager->AllDownloadsFinished,
                                        [self](DownloadManager*, const Model::Storage::DownloadEventArgs*) {
                                            QMetaObject::invokeMethod(
                                                QCoreApplication::instance(),
                                                [self] {
                                                    if (self)
                                                        self->Instance_AllDownloadsFinished();
                                                },
                                                Qt::QueuedConnection);
                                        });
    // Downloads already running raised their event before this page subscribed, so the count is
    // asked as well. Asking after subscribing leaves no gap: a download starting in between is
    // told by the event, seen in the count, or both, and setting the mark twice changes nothing.
    if (manager->GetDownloadsCount() > 0)
        Instance_DownloadStarted();
}

MainPage::~MainPage()
{
    if (_frame) {
        _frame->Navigating.Remove(_navigating);
        _frame->Navigated.Remove(_navigated);
    }
    // Cut here because the QObject base would drop these connections only after MainPage's own
    // members are destroyed, and the handlers use those members.
    for (const auto& connection : std::as_const(_windowConnections))
        disconnect(connection);
}

MainPage* MainPage::Instance()
{
    return CurrentInstance();
}

// Handlers of BackRequestedOverride are asked first, and the frame goes back only if they leave
// the request unhandled. A null e, as BackButton_Click passes, means that the caller does not want
// the outcome.
void MainPage::ProcessBackRequest(QObject* sender, BackRequestedEventArgs* e)
{
    if (BackRequestedOverride.HasHandlers()) {
        BackClickEventArgs args{e ? e->Handled : false};
        BackRequestedOverride.Raise(sender, args);
        if (e)
            e->Handled = args.Handled;
        if (args.Handled)
            return;
    }
    if (!_frame)
        return;
    // Handled says that there was a page to go back to, not that the move went through: if a
    // Navigating handler cancels it, the request still counts as handled and OnBackRequested does
    // not leave full screen.
    if (_frame->CanGoBack()) {
        _frame->GoBack();
        if (e)
            e->Handled = true;
    }
}

bool MainPage::OnBackRequested()
{
    try {
        BackRequestedEventArgs e;
        ProcessBackRequest(_frame, &e);
        if (!e.Handled && IsFullScreen()) {
            // Nothing to go back to: the same key leaves full screen.
            ToggleFullScreen();
            return true;
        }
        return e.Handled;
    } catch (const std::exception& error) {
        // A failure is logged and reported as handled, and full screen stays as it is.
        qCWarning(lcMainPage) << "Back request failed:" << error.what();
        return true;
    }
}

QCoro::Task<void> MainPage::RunPaneAnimation(double from, double to)
{
    // The animation finds PaneOpacity by name, so renaming the property means changing this string
    // too. It is a child of the page and can be destroyed with it during the wait, which is why
    // the guard is tested before deleteLater. The fade takes 200 ms.
    auto* animation = new QPropertyAnimation(this, "PaneOpacity", this);
    animation->setStartValue(from);
    animation->setEndValue(to);
    animation->setDuration(200);
    QPointer<QPropertyAnimation> guard(animation);
    co_await Common::AnimationHelper::BeginAsync(animation);
    if (guard)
        guard->deleteLater();
}

QCoro::Task<void> MainPage::ShowMenu(bool animate)
{
    // The pane gets its width before the fade, as a fade in a pane of zero width would not be
    // seen. HideMenu goes the other way round and collapses the pane after its fade.
    _hamburgerVisible = true;
    SetCompactPaneLength(ShownPaneLength);
    Q_EMIT ShellChanged();
    if (animate) {
        SetPaneOpacity(0);
        co_await RunPaneAnimation(0, 1);
    }
}

QCoro::Task<void> MainPage::HideMenu(bool animate)
{
    QPointer<MainPage> self(this);
    // Starts from the present opacity and not from 1, so a half-faded pane does not flash up
    // before it disappears.
    if (animate)
        co_await RunPaneAnimation(_paneOpacity, 0);
    // The page can be destroyed during the fade, so no member may be touched before this test.
    if (!self)
        co_return;
    _hamburgerVisible = false;
    SetCompactPaneLength(0);
    Q_EMIT ShellChanged();
}

void MainPage::SetButtonsVisibility()
{
    // Asked at construction and again at each Navigating event, so a change in the answer shows
    // with the next navigation, not at once. Without services the entry stays disabled.
    const bool enabled = _services && _services->HasLastReadBooks();
    if (_currentlyButtonEnabled != enabled) {
        _currentlyButtonEnabled = enabled;
        Q_EMIT ShellChanged();
    }
    SetKidsCornerMode();
}

void MainPage::SetKidsCornerMode()
{
    // Entries collapsed in the kids corner stay collapsed until the next main page.
    if (Common::KidsCornerHelper::IsRunningInKidsCorner() && !_kidsCornerMode) {
        _kidsCornerMode = true;
        Q_EMIT ShellChanged();
    }
}

void MainPage::HighlightCurrentPage(const QString& pageType, const NavigatingCancelEventArgs* e)
{
    // Without a page name the frame's current page is marked again, which undoes a passing mark
    // such as the one set by focus in the search box. During Navigating the frame still holds the
    // page being left, so the target's name and parameter have to come from the event. A page type
    // not listed below leaves the mark alone.
    const QString type = pageType.isEmpty() && _frame ? _frame->CurrentSourcePageType() : pageType;
    if (type == Search) {
        SetCheckedEntry(QStringLiteral("Search"));
    } else if (type == Read) {
        // The reading page ends with no entry checked. Going through Library first means that
        // ShellChanged is emitted even if nothing was checked before.
        SetCheckedEntry(QStringLiteral("Library"));
        SetCheckedEntry(QString());
    } else if (type == Shelf) {
        // The plain library and the currently reading shelf are the same page type and differ in
        // their parameter. A shelf without a valid parameter is marked as Library.
        const QVariant shelf = e ? e->Parameter : (_frame ? _frame->CurrentParameter() : QVariant());
        const bool currently = _services && shelf.isValid() && _services->IsCurrentlyReadingShelf(shelf);
        SetCheckedEntry(currently ? QStringLiteral("Currently") : QStringLiteral("Library"));
    } else if (type == Settings) {
        SetCheckedEntry(QStringLiteral("Settings"));
    } else if (type == ManageContent) {
        SetCheckedEntry(QStringLiteral("Manage"));
    }
}

void MainPage::SetHomeButtonLabel(bool isBackgroundRefreshing)
{
    const QString label = Strings::Get(isBackgroundRefreshing ? "Hamburger_HomeLoading" : "Hamburger_Home");
    if (_homeButtonLabel == label)
        return;
    _homeButtonLabel = label;
    Q_EMIT ShellChanged();
}

void MainPage::Instance_DownloadStarted()
{
    // All downloads share one mark: the first switches it on, further ones change nothing, and it
    // goes off when the manager has none left.
    if (!_downloadsActive) {
        _downloadsActive = true;
        Q_EMIT ShellChanged();
    }
}

void MainPage::Instance_AllDownloadsFinished()
{
    // A download that started after the end was told keeps the mark on.
    if (Model::Storage::DownloadManager::Instance()->GetDownloadsCount() > 0)
        return;
    if (_downloadsActive) {
        _downloadsActive = false;
        Q_EMIT ShellChanged();
    }
}

void MainPage::Instance_EndBackgroundRefresh(bool hasChanges)
{
    if (!hasChanges || !_frame || _frame->CurrentSourcePageType() != Shelf)
        return;
    // Only a shelf page that can reload is asked; a placeholder has nothing to reload.
    QObject* page = _frame->Content();
    // The page is called by method name, without its type. ReloadCurrentShelf must stay invokable
    // under this name and without arguments, or the reload stops without any error.
    if (page && page->metaObject()->indexOfMethod("ReloadCurrentShelf()") >= 0)
        QMetaObject::invokeMethod(page, "ReloadCurrentShelf", Qt::DirectConnection);
}

void MainPage::Current_Activated(bool active)
{
    SetTitleBarOpacity(active ? 1.0 : 0.5);
}

void MainPage::MainPage_VisibleBoundsChanged()
{
    // The open downloads list follows the visible bounds.
    if (_downloadsOpen)
        ApplyDownloadsBounds();
    // Both modes give the title bar's row to the page, and tablet mode also offers the toggle
    // button. Plain full screen leaves that button's flag as it was: false when coming from a
    // window, true when coming from tablet mode.
    if (WindowManager::IsFullScreen() || WindowManager::IsTabletMode()) {
        _fullScreenButtonVisible = false;
        _titleBarRowHeight = 0;
        _titleBarBehavior->SetIsChromeless(false);
        if (WindowManager::IsTabletMode()) {
            _toggleFullScreenButtonVisible = true;
            SetFullScreenIcon();
        }
    } else {
        _fullScreenButtonVisible = true;
        _titleBarRowHeight = TitleBarHeight;
        _titleBarBehavior->SetIsChromeless(true);
        _toggleFullScreenButtonVisible = false;
    }
    SetFullScreenIcon();
    // The fields above are written directly, so this one signal announces them together.
    Q_EMIT ShellChanged();
    // This also closes the pane, so a change of the window's state closes an open menu.
    DoUpdateBackNavigation();
}

void MainPage::SetFullScreenIcon()
{
    const bool fullScreen = WindowManager::IsFullScreen();
    if (_fullScreenBackToWindowVisible != fullScreen) {
        _fullScreenBackToWindowVisible = fullScreen;
        Q_EMIT ShellChanged();
    }
}

void MainPage::ToggleFullScreen()
{
    auto* window = WindowManager::Window();
    if (!window)
        return;
    // Only the window is asked to change. The shell's own fields follow when windowStateChanged
    // leads to MainPage_VisibleBoundsChanged.
    if (WindowManager::IsFullScreen())
        window->showNormal();
    else
        window->showFullScreen();
}

void MainPage::UpdateBackNavigation()
{
    // Callers need no page at hand; without a main page the call does nothing.
    if (auto* page = Instance())
        page->DoUpdateBackNavigation();
}

void MainPage::DoUpdateBackNavigation()
{
    WindowManager::SetBackButtonVisibility(_frame && _frame->CanGoBack());
    SetIsPaneOpen(false);
}

void MainPage::OnLoaded()
{
    // A page constructed with menuVisible false hides its menu at the first load. From then on the
    // flag only says that this has been done: it becomes true just as the menu goes away, so
    // _hamburgerVisible is the one that tells whether the menu shows.
    if (!_menuVisible) {
        _menuVisible = true; // once
        ThreadHelper::FireAndForget(HideMenu(true), "hide menu");
    }
}

void MainPage::LibraryButton_Click()
{
    _frame->Navigate(Shelf);
}

void MainPage::CurrentlyButton_Click()
{
    // Without services the parameter stays invalid, so the plain shelf opens and the Navigating
    // handler moves the mark from Currently to Library.
    const QVariant shelf = _services ? _services->CreateCurrentlyReadingShelf(Strings::Get("Hamburger_Currently"))
                                     : QVariant();
    SetCheckedEntry(QStringLiteral("Currently"));
    _frame->Navigate(Shelf, shelf);
}

void MainPage::SearchButton_Click()
{
    // No navigation happens here; the search page is reached through DoSearch once there is a
    // text.
    SetIsPaneOpen(true);
    Q_EMIT searchBoxFocusRequested();
}

void MainPage::DownloadsButton_Click()
{
    // The downloads list is not a page of the frame, so the mark goes back to the page beneath it.
    HighlightCurrentPage();
    SetIsPaneOpen(false);
    if (!_downloadsOpen) {
        _downloadsOpen = true;
        Q_EMIT ShellChanged();
    }
    // The list is loaded afresh on each click, even when it is already open, and nothing here
    // waits for it.
    ThreadHelper::FireAndForget(DownloadList()->LoadList(), "listing the downloads");
    // Changes of the bounds are followed only while the list is open, so the present ones are
    // applied when it opens.
    ApplyDownloadsBounds();
}

void MainPage::CloseDownloads()
{
    if (_downloadsOpen) {
        _downloadsOpen = false;
        Q_EMIT ShellChanged();
    }
}

void MainPage::ManageButton_Click()
{
    // Navigating to the page already shown would push a second copy of it onto the back stack;
    // SettingsButton_Click tests for the same reason.
    if (_frame->CurrentSourcePageType() != ManageContent)
        _frame->Navigate(ManageContent);
}

void MainPage::SettingsButton_Click()
{
    if (_frame->CurrentSourcePageType() != Settings)
        _frame->Navigate(Settings);
}

void MainPage::ToggleFullScreenButton_Click()
{
    HighlightCurrentPage();
    SetIsPaneOpen(false);
    ToggleFullScreen();
    // This reads the state right after the request. If the window changes later,
    // windowStateChanged brings the icon up to date.
    SetFullScreenIcon();
}

void MainPage::HamburgerButton_Click()
{
    SetIsPaneOpen(!_isPaneOpen);
}

void MainPage::BackButton_Click()
{
    ProcessBackRequest(_frame, nullptr);
}

void MainPage::FullScreenButton_Click()
{
    if (auto* window = WindowManager::Window())
        window->showFullScreen();
}

void MainPage::DoSearch(const QString& text)
{
    // A loaded search page takes the new text in place, so three searches in a row add one step to
    // the back stack and not three. If the search page is current but not loaded yet, Content() is
    // null and a navigation carries the text instead.
    if (_frame->CurrentSourcePageType() == Search && _frame->Content()
        && _frame->Content()->metaObject()->indexOfMethod("SetSearchText(QString,bool)") >= 0) {
        QMetaObject::invokeMethod(_frame->Content(), "SetSearchText", Qt::DirectConnection, Q_ARG(QString, text),
                                  Q_ARG(bool, true));
    } else {
        _frame->Navigate(Search, QVariant::fromValue(Common::SearchParameters{text, {}}));
    }
    Q_EMIT searchBoxCleared();
    // Navigated closes the pane too, but a search in place or a cancelled navigation never gets
    // that far.
    SetIsPaneOpen(false);
}

void MainPage::ShellSplitView_PaneClosing()
{
    // Focus in the search box checks Search without a navigation; closing the pane returns the
    // mark to the page shown.
    HighlightCurrentPage();
}

void MainPage::Page_SizeChanged(double)
{
    // While reading, the pane gets its width back only if the page reports ControlsAreVisible as
    // true. A missing property or a page not loaded yet counts as hidden controls, so a resize
    // does not bring the menu up over the book.
    if (_frame && _frame->CurrentSourcePageType() == Read && _frame->Content()) {
        const QVariant visible = _frame->Content()->property("ControlsAreVisible");
        if (!visible.isValid() || !visible.toBool())
            return;
    } else if (_frame && _frame->CurrentSourcePageType() == Read) {
        return;
    }
    SetCompactPaneLength(ShownPaneLength);
}

void MainPage::MainPage_Navigating(NavigatingCancelEventArgs& e)
{
    HighlightCurrentPage(e.SourcePageType, &e);
    SetButtonsVisibility();
}

void MainPage::MainPage_Navigated(const NavigationEventArgs& e)
{
    // The frame has already changed its back stack when it raises Navigated, so CanGoBack is right
    // here; during Navigating it would still describe the page being left.
    WindowManager::SetBackButtonVisibility(_frame->CanGoBack());
    SetIsPaneOpen(false);
    // The maker's warnings wait for the library; a sequence already running is not doubled.
    if (e.SourcePageType == Common::PageNames::Shelf)
        ThreadHelper::FireAndForget(WarningDialog::ShowPendingWarnings(), "warnings");
}

void MainPage::SetTitleText(const QString& text)
{
    if (_titleText == text)
        return;
    _titleText = text;
    Q_EMIT ShellChanged();
}

void MainPage::SetTitleBarColors(const QColor& background, const QColor& foreground)
{
    _titleBarBackground = background;
    _titleBarForeground = foreground;
    Q_EMIT ShellChanged();
}

void MainPage::SetTitleBarOpacity(double value)
{
    if (_titleBarOpacity == value)
        return;
    _titleBarOpacity = value;
    Q_EMIT ShellChanged();
}

void MainPage::SetBackButtonVisible(bool value)
{
    if (_backButtonVisible == value)
        return;
    _backButtonVisible = value;
    Q_EMIT ShellChanged();
}

bool MainPage::IsFullScreen() const
{
    return WindowManager::IsFullScreen();
}

void MainPage::SetIsPaneOpen(bool value)
{
    if (_isPaneOpen == value)
        return;
    _isPaneOpen = value;
    Q_EMIT ShellChanged();
}

void MainPage::SetPaneOpacity(double value)
{
    if (_paneOpacity == value)
        return;
    _paneOpacity = value;
    Q_EMIT ShellChanged();
}

void MainPage::SetCompactPaneLength(double value)
{
    if (_compactPaneLength == value)
        return;
    _compactPaneLength = value;
    Q_EMIT ShellChanged();
}

QString MainPage::CurrentlyLabel() const
{
    return Strings::Get("Hamburger_Currently");
}

void MainPage::SetCheckedEntry(const QString& entry)
{
    if (_checkedEntry == entry)
        return;
    _checkedEntry = entry;
    Q_EMIT ShellChanged();
}

void MainPage::SetSearchBoxHasFocus(bool value)
{
    if (_searchBoxHasFocus == value)
        return;
    _searchBoxHasFocus = value;
    // Losing the focus does not uncheck Search. The mark is corrected when the pane closes or at
    // the next navigation.
    if (value)
        SetCheckedEntry(QStringLiteral("Search"));
    Q_EMIT ShellChanged();
}

} // namespace Quillbeck::Vellix::App::Controls
