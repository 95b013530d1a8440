#include "App.h"

#include "Common/NotificationManager.h"

#include <QDir>

#include "Common/AppServices.h"
#include "Common/WindowManager.h"
#include "Framework/Utils/ThreadHelper.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcApp)

namespace Quillbeck::Vellix::App {

using Framework::Utils::ThreadHelper;

App::App(std::shared_ptr<Common::AppServices> services, QObject* parent)
    : QObject(parent), _appCode(new AppCode(this, std::move(services), this))
{
    // A clicked toast launches with its argument, as a second start would.
    QPointer<App> self(this);
    Common::NotificationManager::SetActivationHandler([self](const QString& argument) {
        if (self)
            self->OnForwarded({argument}, QDir::currentPath());
    });
}

App::~App()
{
    Common::NotificationManager::SetActivationHandler({});
}

void App::AttachWindow(QWindow* window)
{
    if (_window)
        _window->removeEventFilter(this);
    _window = window;
    Common::WindowManager::SetWindow(window);
    if (!window)
        return;
    window->installEventFilter(this);
    connect(window, &QWindow::visibilityChanged, this, &App::OnVisibilityChanged);
}

QCoro::Task<void> App::Activate(Common::Activation activation)
{
    // A redirect cannot be the first thing a process sees (no sign-in of this process waits
    // for it); the window comes up as for a plain start, and the redirect is then dropped.
    if (!_launched && activation.ActivationKind == Common::Activation::Kind::Protocol)
        co_await OnLaunched(Common::LaunchActivatedEventArgs{});
    _launched = true;
    switch (activation.ActivationKind) {
    case Common::Activation::Kind::Launch:
        co_await OnLaunched(activation.Launch);
        break;
    case Common::Activation::Kind::File:
        co_await OnFileActivated(activation.File);
        break;
    case Common::Activation::Kind::Protocol:
        co_await OnActivated(activation.Protocol);
        break;
    }
}

void App::OnForwarded(const QStringList& arguments, const QString& workingDirectory)
{
    const auto state = _suspended ? Common::ApplicationExecutionState::Suspended
                                  : Common::ApplicationExecutionState::Running;
    ThreadHelper::FireAndForget(Activate(Common::Activation::FromCommandLine(arguments, workingDirectory, state)),
                                "forwarded activation");
}

QCoro::Task<void> App::OnLaunched(Common::LaunchActivatedEventArgs args)
{
    co_await _appCode->OnLaunched(std::move(args));
}

QCoro::Task<void> App::OnFileActivated(Common::FileActivatedEventArgs args)
{
    co_await _appCode->OnFileActivated(std::move(args));
}

QCoro::Task<void> App::OnActivated(Common::ProtocolActivatedEventArgs args)
{
    co_await _appCode->OnActivated(std::move(args));
}

void App::OnVisibilityChanged(QWindow::Visibility visibility)
{
    const bool hidden = visibility == QWindow::Hidden || visibility == QWindow::Minimized;
    if (hidden && !_suspended && !_quitting) {
        _suspended = true;
        _appCode->Current_VisibilityChanged(false);
        ThreadHelper::FireAndForget(_appCode->App_Suspending(), "suspension");
        Q_EMIT Suspended();
    } else if (!hidden && _suspended) {
        _suspended = false;
        _appCode->Current_VisibilityChanged(true);
        ThreadHelper::FireAndForget(_appCode->App_Resuming(), "resume");
        Q_EMIT Resumed();
    }
}

bool App::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == _window && event->type() == QEvent::Close && !_quitting) {
        // The reading statuses are pushed before the process ends; the window closes after.
        event->ignore();
        BeginQuit();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void App::RequestQuit()
{
    // Logout often sends more than one signal: the quit under way is bounded already.
    if (_quitting)
        return;
    BeginQuit();
}

void App::BeginQuit()
{
    _quitting = true;
    ThreadHelper::FireAndForget(SuspendAndQuit(), "suspension before quitting");
}

QCoro::Task<void> App::SuspendAndQuit()
{
    QPointer<App> self(this);
    if (!_suspended) {
        // Closing hides the window without a visibility change: the reading page keeps its
        // position as it would on hiding.
        try {
            auto hidden = ThreadHelper::TimeoutAfter(_appCode->OnWindowHidden(), QuitSuspensionTimeoutMs);
            co_await std::move(hidden);
        } catch (const std::exception& error) {
            qCWarning(lcApp) << "Keeping the reading position before quitting failed:" << error.what();
        }
        if (!self)
            co_return;
    }
    try {
        // Also when hidden: the push that hiding started may still be running, and saves
        // begun since then must land too. A second push waits for the first one.
        auto suspension = ThreadHelper::TimeoutAfter(_appCode->App_Suspending(), QuitSuspensionTimeoutMs);
        co_await std::move(suspension);
    } catch (const std::exception& error) {
        qCWarning(lcApp) << "Suspension before quitting failed:" << error.what();
    }
    if (self && self->_window)
        self->_window->close();
    QCoreApplication::quit();
}

} // namespace Quillbeck::Vellix::App
