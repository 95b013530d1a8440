/*
 * Holds the state of the application window and applies it to that window and to the main page.
 * Title and colours are recorded in the shared WindowState and pushed to the window or page if
 * there is one, so a value set before the page exists is kept but not pushed later from here.
 * Title and full-screen calls use the window given to SetWindow, whereas the bounds methods take
 * theirs as an argument. RestoreBounds places the window, then follows its moves and saves through
 * SaveBounds on hide and quit.
 */
#include "Common/WindowManager.h"

#include "Common/Strings.h"
#include "Controls/MainPage.h"
#include "Model/Storage/StorageManager.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>

namespace Quillbeck::Vellix::App::Common {

namespace {
// One instance serves the whole process. The window pointer clears itself when the window is
// destroyed, which is why callers of Window() check for null.
struct WindowState
{
    QPointer<QWindow> window;
    TitleBarColors colors;
    QString title;
    bool systemBackButtonVisible = false;
    bool extendViewIntoTitleBar = false;
    AutoRotation rotation = AutoRotation::None;
    // The bounds of the window while it was last neither maximised nor full screen.
    QRect normalBounds;
};

WindowState& State()
{
    static WindowState state;
    return state;
}

void ApplyColors(const TitleBarColors& colors)
{
    // All eight colours are kept for CurrentTitleBarColors, but only the background and foreground
    // reach the page.
    State().colors = colors;
    if (auto* page = Controls::MainPage::Instance())
        page->SetTitleBarColors(colors.Background, colors.Foreground);
}
} // namespace

QColor WindowManager::AccentColor()
{
    return QColor(0xC4, 0x1E, 0x3A);
}

void WindowManager::SetWindow(QWindow* window)
{
    State().window = window;
}

QWindow* WindowManager::Window()
{
    return State().window;
}

void WindowManager::SetBlackTitleBar()
{
    // The values below follow the field order of TitleBarColors, so the two dim ones are the
    // inactive foregrounds. fromRgba keeps the alpha of 0x11, about 7 percent; building a QColor
    // straight from the number would make it opaque.
    const QColor black(Qt::black), white(Qt::white), dim(QColor::fromRgba(0x11FFFFFF));
    ApplyColors({black, black, black, black, white, white, dim, dim});
}

void WindowManager::SetTransparentTitleBar()
{
    const QColor clear(Qt::transparent), black(Qt::black);
    ApplyColors({clear, clear, clear, clear, black, black, black, black});
}

void WindowManager::SetRedTitleBar()
{
    const QColor accent = AccentColor(), white(Qt::white);
    ApplyColors({accent, accent, accent, accent, white, white, white, white});
}

TitleBarColors WindowManager::CurrentTitleBarColors()
{
    return State().colors;
}

void WindowManager::ResetAppBarText()
{
    // An empty stored title means that the window shows the plain application name.
    State().title.clear();
    if (auto* window = Window())
        window->setTitle(Strings::Get("AppName"));
    if (auto* page = Controls::MainPage::Instance())
        page->SetTitleText(Strings::Get("AppName"));
}

void WindowManager::SetAppBarText(const QString& text)
{
    State().title = text;
    if (auto* window = Window())
        window->setTitle(text);
    // The window gets the bare text, the page's row the text with the application name behind it.
    if (auto* page = Controls::MainPage::Instance())
        page->SetTitleText(text + QStringLiteral(" - ") + Strings::Get("AppName"));
}

QString WindowManager::WindowTitle()
{
    return State().title;
}

void WindowManager::SetBackButtonVisibility(bool visible)
{
    // In full screen the title-bar row is gone; back goes through the keys and mouse button.
    if (IsFullScreen()) {
        // The wish is only recorded here, for SystemBackButtonVisible; outside full screen that
        // flag is false even while the page shows its button.
        State().systemBackButtonVisible = visible;
        if (auto* page = Controls::MainPage::Instance())
            page->SetBackButtonVisible(false);
        return;
    }
    State().systemBackButtonVisible = false;
    if (auto* page = Controls::MainPage::Instance())
        page->SetBackButtonVisible(visible);
}

bool WindowManager::SystemBackButtonVisible()
{
    return State().systemBackButtonVisible;
}

void WindowManager::SetWindowsStatus(bool active)
{
    if (auto* page = Controls::MainPage::Instance())
        page->SetTitleBarOpacity(active ? 1.0 : 0.5);
}

bool WindowManager::IsFullScreen()
{
    auto* window = Window();
    return window && (window->windowStates() & Qt::WindowFullScreen);
}

bool WindowManager::IsTabletMode()
{
    return false;
}

QRectF WindowManager::GetWindowContentSize()
{
    auto* window = Window();
    QRectF bounds = window ? QRectF(QPointF(0, 0), window->size()) : QRectF();
    if (auto* page = Controls::MainPage::Instance()) {
        const double titleBar = page->TitleBarRowHeight();
        // A window 720 high with a row of 32 leaves 688; the origin stays at 0, 0.
        if (titleBar > 0)
            bounds.setHeight(std::max(0.0, bounds.height() - titleBar));
    }
    return bounds;
}

void WindowManager::SetDesiredBoundsMode(bool overStatusBar)
{
    SetExtendViewIntoTitleBar(overStatusBar);
}

bool WindowManager::ExtendViewIntoTitleBar()
{
    return State().extendViewIntoTitleBar;
}

void WindowManager::SetExtendViewIntoTitleBar(bool value)
{
    State().extendViewIntoTitleBar = value;
}

QCoro::Task<void> WindowManager::SetStatusBarVisibility(bool)
{
    co_return;
}

ApplicationBounds WindowManager::GetApplicationBounds()
{
    return ApplicationBounds{};
}

void WindowManager::SetAutoRotationPreference(AutoRotation value)
{
    State().rotation = value;
}

AutoRotation WindowManager::AutoRotationPreference()
{
    return State().rotation;
}

QRect WindowManager::FitToScreen(const QRect& wanted, const QRect& available, const QSize& minimum)
{
    // Without a known screen area there is nothing to fit into, and the minimum is not applied
    // either.
    if (available.isEmpty())
        return wanted.isEmpty() ? QRect(0, 0, PreferredWidth, PreferredHeight) : wanted;
    QSize size = wanted.isEmpty() ? QSize(PreferredWidth, PreferredHeight) : wanted.size();
    // The screen is applied after the minimum and so wins: a minimum width of 1200 on an area 1024
    // wide gives 1024.
    size = size.expandedTo(minimum).boundedTo(available.size());
    QRect fitted(QPoint(), size);
    if (wanted.isEmpty()) {
        fitted.moveCenter(available.center());
        return fitted;
    }
    // Kept where it was as long as the whole window stays on the screen.
    fitted.moveTopLeft(wanted.topLeft());
    // The size already fits, so each axis needs at most one move. With an area 1920 wide from 0, a
    // window 1024 wide at 1500 ends at 2523, past 1919, and is moved to 896.
    if (fitted.right() > available.right())
        fitted.moveRight(available.right());
    if (fitted.bottom() > available.bottom())
        fitted.moveBottom(available.bottom());
    if (fitted.left() < available.left())
        fitted.moveLeft(available.left());
    if (fitted.top() < available.top())
        fitted.moveTop(available.top());
    return fitted;
}

QString WindowManager::BoundsFilePath()
{
    return Model::Storage::StorageManager::LocalFolderPath() + QStringLiteral("/_window.ini");
}

void WindowManager::SaveBounds(const QWindow* window)
{
    if (!window)
        return;
    // The current geometry stands in only while the window is in its normal state, since a
    // maximised or full-screen size is no use as normal bounds. With no usable bounds, those
    // already in the file stay.
    QRect bounds = State().normalBounds;
    if (bounds.isEmpty() && window->windowStates() == Qt::WindowNoState)
        bounds = window->geometry();
    QSettings settings(BoundsFilePath(), QSettings::IniFormat);
    if (!bounds.isEmpty())
        settings.setValue(QStringLiteral("Window/Bounds"), bounds);
    settings.setValue(QStringLiteral("Window/Maximized"), bool(window->windowStates() & Qt::WindowMaximized));
    settings.sync();
}

void WindowManager::RestoreBounds(QWindow* window)
{
    if (!window)
        return;
    QSettings settings(BoundsFilePath(), QSettings::IniFormat);
    const QRect saved = settings.value(QStringLiteral("Window/Bounds")).toRect();
    const bool maximized = settings.value(QStringLiteral("Window/Maximized"), false).toBool();
    QScreen* screen = nullptr;
    // The saved centre chooses the screen; if no screen lies there any more, the window's own or
    // the primary one takes over.
    if (!saved.isEmpty())
        screen = QGuiApplication::screenAt(saved.center());
    if (!screen)
        screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    const QRect bounds = FitToScreen(saved, available, window->minimumSize().boundedTo(available.size()));
    window->setGeometry(bounds);
    State().normalBounds = bounds;
    // Maximising comes after the geometry, so the normal bounds are already set when the window
    // changes state.
    if (maximized)
        window->setWindowStates(Qt::WindowMaximized);

    // Changes while maximised, minimised, full screen or hidden are ignored, so normalBounds keeps
    // the last ordinary rectangle.
    auto remember = [window] {
        if (window->windowStates() == Qt::WindowNoState && window->isVisible())
            State().normalBounds = window->geometry();
    };
    // The window is the context object, so these connections end with it. Each call adds another
    // set, so a window should be restored only once.
    QObject::connect(window, &QWindow::xChanged, window, remember);
    QObject::connect(window, &QWindow::yChanged, window, remember);
    QObject::connect(window, &QWindow::widthChanged, window, remember);
    QObject::connect(window, &QWindow::heightChanged, window, remember);
    // Hiding and quitting may both save; the later write then merely repeats the state.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, window, [window] { SaveBounds(window); });
    QObject::connect(window, &QWindow::visibleChanged, window, [window](bool visible) {
        if (!visible)
            SaveBounds(window);
    });
}

} // namespace Quillbeck::Vellix::App::Common
