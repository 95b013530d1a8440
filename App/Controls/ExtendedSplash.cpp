/*
 * Holds what the splash view shows while the application's first navigation runs in a frame
 * created here. The view's image report brings up the window, DismissExtendedSplash runs the
 * navigation and then hides the ring and the image, and the notices job starts last.
 */
#include "Controls/ExtendedSplash.h"

#include "AppCode.h"
#include "Common/WindowManager.h"
#include "Framework/Utils/ThreadHelper.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcSplash, "vellix.splash")

namespace Quillbeck::Vellix::App::Controls {

using Framework::Utils::DispatcherPriority;
using Framework::Utils::ThreadHelper;

// The frame is a child of the application object, not of the splash, so it survives when the
// splash is destroyed.
ExtendedSplash::ExtendedSplash(AppCode* appCode, QObject* parent)
    : QObject(parent), _appCode(appCode), _rootFrame(new Frame(appCode))
{
    Common::WindowManager::SetAutoRotationPreference(Common::AutoRotation::Portrait);
    Common::WindowManager::SetRedTitleBar();
}

void ExtendedSplash::ShowLoadingText(const QString& text)
{
    _subtitle = text;
    _subtitleVisible = true;
    Q_EMIT SplashChanged();
}

QCoro::Task<void> ExtendedSplash::DismissExtendedSplash(Common::LaunchArgument argument)
{
    QPointer<ExtendedSplash> self(this);
    QPointer<Frame> frame = _rootFrame;
    if (_appCode && frame)
        co_await _appCode->ContinueNavigation(std::move(argument), frame);
    if (self) {
        _progressRingVisible = false;
        _imageVisible = false;
        Q_EMIT SplashChanged();
    }
    DisplayNotifications();
}

void ExtendedSplash::extendedSplashImage_ImageOpened()
{
    // A repeated report from the view must not schedule a second activation.
    if (_imageOpened)
        return;
    _imageOpened = true;
    // The delayed call holds a guarded pointer to the application instead of this, so it works
    // without the splash.
    QPointer<AppCode> appCode = _appCode;
    ThreadHelper::FireAndForget(ThreadHelper::ExecuteAfter(
                                    50,
                                    [appCode] {
                                        if (appCode)
                                            appCode->ActivateWindow();
                                    },
                                    true, DispatcherPriority::High),
                                "window activation");
}

void ExtendedSplash::DisplayNotifications()
{
    if (_appCode)
        ThreadHelper::FireAndForget(_appCode->StartupNoticesJob(), "start-up notices");
}

} // namespace Quillbeck::Vellix::App::Controls
