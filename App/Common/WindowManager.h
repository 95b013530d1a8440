#pragma once
#include <QColor>
#include <QMarginsF>
#include <QPointer>
#include <QRect>
#include <QRectF>
#include <QString>
#include <QWindow>
#include <qcoro/qcorotask.h>

namespace Quillbeck::Vellix::App::Common {

enum class AutoRotation { None, Portrait };

struct ApplicationBounds
{
    bool ContentOverlappedByOs = false;
    QMarginsF PageMarginToApply;
};

struct TitleBarColors
{
    QColor Background;
    QColor InactiveBackground;
    QColor ButtonBackground;
    QColor ButtonInactiveBackground;
    QColor Foreground;
    QColor ButtonForeground;
    QColor InactiveForeground;
    QColor ButtonInactiveForeground;
};

// The window's chrome: title-bar colours and text, back button, full screen. A desktop has
// no status bar, no navigation bar and no touch-only mode, so those answers are fixed.
class WindowManager
{
public:
    static constexpr double NavBarThickness = 48;
    static QColor AccentColor();

    static void SetWindow(QWindow* window);
    static QWindow* Window();

    static void SetBlackTitleBar();
    static void SetTransparentTitleBar();
    static void SetRedTitleBar();
    static TitleBarColors CurrentTitleBarColors();

    static void ResetAppBarText();
    static void SetAppBarText(const QString& text);
    static QString WindowTitle();
    static void SetBackButtonVisibility(bool visible);
    static bool SystemBackButtonVisible();
    static void SetWindowsStatus(bool active);
    static bool IsFullScreen();
    static bool IsTabletMode();
    static QRectF GetWindowContentSize();
    static void SetDesiredBoundsMode(bool overStatusBar);
    static bool ExtendViewIntoTitleBar();
    static void SetExtendViewIntoTitleBar(bool value);
    static QCoro::Task<void> SetStatusBarVisibility(bool visible);
    static ApplicationBounds GetApplicationBounds();
    static void SetAutoRotationPreference(AutoRotation value);
    static AutoRotation AutoRotationPreference();

    // The window's size at a first start, before the screen has its say.
    static constexpr int PreferredWidth = 1024;
    static constexpr int PreferredHeight = 720;
    // A window rectangle that fits the screen's available area: no larger than the area, moved
    // inside it, at least the window's minimum size where the area allows. An empty wish
    // gives the preferred size, centred.
    static QRect FitToScreen(const QRect& wanted, const QRect& available, const QSize& minimum = {});
    // Puts the window where it was when it was last closed (or centres it at the preferred
    // size), fitted to its screen, and remembers its bounds from then on.
    static void RestoreBounds(QWindow* window);
    // Writes the last normal bounds and the maximised state of the window.
    static void SaveBounds(const QWindow* window);
    static QString BoundsFilePath();
};

} // namespace Quillbeck::Vellix::App::Common
