/*
 * Keeps the shell's display state in private fields and publishes it to QML as properties.
 * Commands, navigation events and the view's handlers come in through methods, and the view reads
 * the results back through the getters. Every property that can change shares the one signal
 * ShellChanged, so a single emission makes QML read all the bound ones again, and a change made
 * without it stays invisible to the view. The properties marked CONSTANT are not announced at all,
 * so the objects behind them have to be in place before the view binds to them.
 */
#pragma once
#include "Controls/Frame.h"
#include "Controls/OnScreenNotifier.h"
#include "Common/TitleBarBehavior.h"
#include "Framework/Utils/Event.h"
#include "Mvvm/DownloadListViewModel.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <memory>

class QPropertyAnimation;

namespace Quillbeck::Vellix::App::Common {
class AppServices;
}

namespace Quillbeck::Vellix::App::Controls {

// The system's back request (Escape, Alt+Left, the mouse's back button).
struct BackRequestedEventArgs
{
    // Written by the receiver and read back by whoever raised the request, so the struct has to
    // travel by pointer or reference; a copy would lose the answer.
    bool Handled = false;
};

// What a page that takes over back requests receives.
struct BackClickEventArgs
{
    // Starts false, so a page that leaves it alone lets the request go on to the frame.
    bool Handled = false;
};

// The shell that stays the window's content after start-up: title bar, navigation pane,
// the content frame that hosts every page, the notifier and the downloads popup. Its QML
// view (MainPage.qml) binds to these properties and calls the *_Click handlers.
class MainPage : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(MainPageCode)
    QML_UNCREATABLE("Made by the application")
    Q_PROPERTY(Quillbeck::Vellix::App::Controls::Frame* ContentFrame READ ContentFrame CONSTANT)
    Q_PROPERTY(Quillbeck::Vellix::App::Controls::OnScreenNotifier* Notifier READ Notifier CONSTANT)
    Q_PROPERTY(Quillbeck::Vellix::App::Common::TitleBarBehavior* TitleBarBehavior READ GetTitleBarBehavior CONSTANT)
    Q_PROPERTY(QString TitleText READ TitleText NOTIFY ShellChanged)
    Q_PROPERTY(QColor TitleBarBackground READ TitleBarBackground NOTIFY ShellChanged)
    Q_PROPERTY(QColor TitleBarForeground READ TitleBarForeground NOTIFY ShellChanged)
    Q_PROPERTY(double TitleBarOpacity READ TitleBarOpacity NOTIFY ShellChanged)
    Q_PROPERTY(double TitleBarRowHeight READ TitleBarRowHeight NOTIFY ShellChanged)
    Q_PROPERTY(bool BackButtonVisible READ BackButtonVisible NOTIFY ShellChanged)
    Q_PROPERTY(bool FullScreenButtonVisible READ FullScreenButtonVisible NOTIFY ShellChanged)
    Q_PROPERTY(bool ToggleFullScreenButtonVisible READ ToggleFullScreenButtonVisible NOTIFY ShellChanged)
    Q_PROPERTY(bool FullScreenBackToWindowVisible READ FullScreenBackToWindowVisible NOTIFY ShellChanged)
    Q_PROPERTY(bool IsFullScreen READ IsFullScreen NOTIFY ShellChanged)
    Q_PROPERTY(double CompactPaneLength READ CompactPaneLength NOTIFY ShellChanged)
    Q_PROPERTY(bool IsMenuCollapsed READ IsMenuCollapsed NOTIFY ShellChanged)
    Q_PROPERTY(bool HamburgerVisible READ HamburgerVisible NOTIFY ShellChanged)
    Q_PROPERTY(bool IsPaneOpen READ IsPaneOpen WRITE SetIsPaneOpen NOTIFY ShellChanged)
    Q_PROPERTY(double PaneOpacity READ PaneOpacity WRITE SetPaneOpacity NOTIFY ShellChanged)
    Q_PROPERTY(bool CurrentlyButtonEnabled READ CurrentlyButtonEnabled NOTIFY ShellChanged)
    Q_PROPERTY(double CurrentlyButtonOpacity READ CurrentlyButtonOpacity NOTIFY ShellChanged)
    Q_PROPERTY(bool KidsCornerMode READ KidsCornerMode NOTIFY ShellChanged)
    Q_PROPERTY(QString HomeButtonLabel READ HomeButtonLabel NOTIFY ShellChanged)
    Q_PROPERTY(QString CurrentlyLabel READ CurrentlyLabel CONSTANT)
    Q_PROPERTY(QString CheckedEntry READ CheckedEntry NOTIFY ShellChanged)
    Q_PROPERTY(bool DownloadsActive READ DownloadsActive NOTIFY ShellChanged)
    Q_PROPERTY(bool DownloadsOpen READ DownloadsOpen NOTIFY ShellChanged)
    Q_PROPERTY(Quillbeck::Vellix::App::Mvvm::DownloadListViewModel* DownloadList READ DownloadList CONSTANT)
    Q_PROPERTY(bool SearchBoxHasFocus READ SearchBoxHasFocus WRITE SetSearchBoxHasFocus NOTIFY ShellChanged)
public:
    // Also the default of _compactPaneLength, so the menu counts as shown unless something sets
    // the length to 0.
    static constexpr double ShownPaneLength = 48;
    static constexpr double TitleBarHeight = 32;

    MainPage(Frame* frame, bool menuVisible, Common::AppServices* services, QObject* parent = nullptr);
    ~MainPage() override;

    // The most recent main page.
    static MainPage* Instance();

    // Null once the frame has been destroyed, because the field is a QPointer; callers that may
    // run during shutdown have to check it.
    Frame* ContentFrame() const { return _frame; }
    OnScreenNotifier* Notifier() const { return _notifier; }
    Common::TitleBarBehavior* GetTitleBarBehavior() const { return _titleBarBehavior; }

    // Pages subscribe to take over back requests; a handler that sets Handled stops the frame.
    Framework::Utils::Event<QObject*, BackClickEventArgs&> BackRequestedOverride;
    // `e` is null when the title bar's own back button asks.
    void ProcessBackRequest(QObject* sender, BackRequestedEventArgs* e);
    // The system back (keys, mouse button); true when something handled it.
    Q_INVOKABLE bool OnBackRequested();

    // Both menu calls return a task, so the transition may still be running when the call comes
    // back; code that depends on the final pane state has to co_await it.
    QCoro::Task<void> ShowMenu(bool animate);
    QCoro::Task<void> HideMenu(bool animate);
    void SetButtonsVisibility();
    void SetKidsCornerMode();
    void HighlightCurrentPage(const QString& pageType = {}, const NavigatingCancelEventArgs* e = nullptr);
    void SetHomeButtonLabel(bool isBackgroundRefreshing);
    void Instance_DownloadStarted();
    void Instance_AllDownloadsFinished();
    void SubscribeDownloads();
    // A drive that refused its stored sign-in is told to the user, once per sign-out.
    void SubscribeSignOuts();
    // A finished download tapped in the list: the list closes and the book opens.
    void OpenDownloadedBook(Model::BookPtr book);
    void ApplyDownloadsBounds();
    void Instance_EndBackgroundRefresh(bool hasChanges);
    Q_INVOKABLE void Current_Activated(bool active);
    Q_INVOKABLE void MainPage_VisibleBoundsChanged();
    void SetFullScreenIcon();
    static void ToggleFullScreen();
    static void UpdateBackNavigation();
    void DoUpdateBackNavigation();

    // Handlers of the view's elements.
    Q_INVOKABLE void OnLoaded();
    Q_INVOKABLE void LibraryButton_Click();
    Q_INVOKABLE void CurrentlyButton_Click();
    Q_INVOKABLE void SearchButton_Click();
    Q_INVOKABLE void DownloadsButton_Click();
    Q_INVOKABLE void ManageButton_Click();
    Q_INVOKABLE void SettingsButton_Click();
    Q_INVOKABLE void ToggleFullScreenButton_Click();
    Q_INVOKABLE void HamburgerButton_Click();
    Q_INVOKABLE void BackButton_Click();
    Q_INVOKABLE void FullScreenButton_Click();
    Q_INVOKABLE void DoSearch(const QString& text);
    // DownloadsOpen has no WRITE accessor, so the view cannot close the popup by assigning the
    // property and calls this instead.
    Q_INVOKABLE void CloseDownloads();
    Q_INVOKABLE void ShellSplitView_PaneClosing();
    Q_INVOKABLE void Page_SizeChanged(double width);

    QString TitleText() const { return _titleText; }
    void SetTitleText(const QString& text);
    QColor TitleBarBackground() const { return _titleBarBackground; }
    QColor TitleBarForeground() const { return _titleBarForeground; }
    // The two colours can only be set as a pair, which keeps a caller from changing the background
    // and forgetting the text on it.
    void SetTitleBarColors(const QColor& background, const QColor& foreground);
    double TitleBarOpacity() const { return _titleBarOpacity; }
    void SetTitleBarOpacity(double value);
    double TitleBarRowHeight() const { return _titleBarRowHeight; }
    bool BackButtonVisible() const { return _backButtonVisible; }
    void SetBackButtonVisible(bool value);
    bool FullScreenButtonVisible() const { return _fullScreenButtonVisible; }
    bool ToggleFullScreenButtonVisible() const { return _toggleFullScreenButtonVisible; }
    bool FullScreenBackToWindowVisible() const { return _fullScreenBackToWindowVisible; }
    // Has no backing field in this class, so a change of the window's state must be followed by
    // ShellChanged, or the bindings keep the old answer.
    bool IsFullScreen() const;
    double CompactPaneLength() const { return _compactPaneLength; }
    // Derived from the pane length by exact comparison: 48 gives false, an intermediate 0.5 still
    // gives false, and only 0 gives true. A transition that hides the menu therefore has to end on
    // exactly 0.
    bool IsMenuCollapsed() const { return _compactPaneLength == 0; }
    bool HamburgerVisible() const { return _hamburgerVisible; }
    bool IsPaneOpen() const { return _isPaneOpen; }
    void SetIsPaneOpen(bool value);
    double PaneOpacity() const { return _paneOpacity; }
    void SetPaneOpacity(double value);
    bool CurrentlyButtonEnabled() const { return _currentlyButtonEnabled; }
    // Computed from the enabled flag instead of being stored, so the two cannot disagree: enabled
    // gives 1.0, disabled gives 0.5.
    double CurrentlyButtonOpacity() const { return _currentlyButtonEnabled ? 1.0 : 0.5; }
    bool KidsCornerMode() const { return _kidsCornerMode; }
    QString HomeButtonLabel() const { return _homeButtonLabel; }
    QString CurrentlyLabel() const;
    QString CheckedEntry() const { return _checkedEntry; }
    bool DownloadsActive() const { return _downloadsActive; }
    bool DownloadsOpen() const { return _downloadsOpen; }
    // Asks for the shared view model on each call and stores no pointer to it. The property is
    // CONSTANT, so bindings rely on Instance() returning the same object throughout.
    Mvvm::DownloadListViewModel* DownloadList() const { return Mvvm::DownloadListViewModel::Instance(); }
    bool SearchBoxHasFocus() const { return _searchBoxHasFocus; }
    void SetSearchBoxHasFocus(bool value);

Q_SIGNALS:
    void ShellChanged();
    // Focus and clearing go to the view as signals because no property here carries the search
    // text; the text comes back only as the argument of DoSearch.
    void searchBoxFocusRequested();
    void searchBoxCleared();

private:
    void MainPage_Navigating(NavigatingCancelEventArgs& e);
    void MainPage_Navigated(const NavigationEventArgs& e);
    void SetCheckedEntry(const QString& entry);
    void SetCompactPaneLength(double value);
    QCoro::Task<void> RunPaneAnimation(double from, double to);

    QPointer<Frame> _frame;
    // These three pointers and _menuVisible have no initializers, so the constructor has to set
    // them before anything reads them. Unlike _frame, a plain pointer does not turn null when its
    // object is destroyed.
    Common::AppServices* _services;
    OnScreenNotifier* _notifier;
    Common::TitleBarBehavior* _titleBarBehavior;
    // Tokens rather than scoped subscriptions: the frame may be gone before this page.
    Framework::Utils::Event<NavigatingCancelEventArgs&>::Token _navigating = 0;
    // Unsubscribing takes both the token and a live frame, so _frame has to be checked first.
    Framework::Utils::Event<const NavigationEventArgs&>::Token _navigated = 0;
    // Destroying a connection handle does not disconnect it; the handles are kept so that the
    // window's signals can be disconnected explicitly.
    QList<QMetaObject::Connection> _windowConnections;
    bool _menuVisible;
    QString _titleText;
    QColor _titleBarBackground{Qt::black};
    QColor _titleBarForeground{Qt::white};
    double _titleBarOpacity = 1.0;
    double _titleBarRowHeight = TitleBarHeight;
    bool _backButtonVisible = false;
    bool _fullScreenButtonVisible = true;
    bool _toggleFullScreenButtonVisible = false;
    bool _fullScreenBackToWindowVisible = false;
    double _compactPaneLength = ShownPaneLength;
    bool _hamburgerVisible = true;
    bool _isPaneOpen = false;
    double _paneOpacity = 1.0;
    bool _currentlyButtonEnabled = false;
    bool _kidsCornerMode = false;
    QString _homeButtonLabel;
    QString _checkedEntry;
    bool _downloadsActive = false;
    bool _downloadsOpen = false;
    // Subscription objects rather than bare tokens, so they live no longer than the page. Members
    // are destroyed in reverse order, the sign-out ones before these.
    std::vector<Framework::Utils::EventSubscription> _downloadSubscriptions;
    std::vector<Framework::Utils::EventSubscription> _signOutSubscriptions;
    bool _searchBoxHasFocus = false;
};

} // namespace Quillbeck::Vellix::App::Controls
