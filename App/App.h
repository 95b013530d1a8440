#pragma once
#include "AppCode.h"
#include "Common/ActivationArguments.h"

#include <QObject>
#include <QPointer>
#include <QWindow>

#include <memory>

namespace Quillbeck::Vellix::App {

namespace Common {
class AppServices;
}

// The application object: owns the one AppCode, turns activations (our command line and the
// ones other starts forward) into its entry points, and maps the window's life onto
// suspension and resume: hiding or minimising suspends, showing again resumes, and closing
// suspends before the process quits.
class App : public QObject
{
    Q_OBJECT
public:
    static constexpr int QuitSuspensionTimeoutMs = 5000;

    explicit App(std::shared_ptr<Common::AppServices> services = {}, QObject* parent = nullptr);
    ~App() override;

    AppCode* Code() const { return _appCode; }

    void AttachWindow(QWindow* window);
    QCoro::Task<void> Activate(Common::Activation activation);
    // A command line that a second start handed over.
    void OnForwarded(const QStringList& arguments, const QString& workingDirectory);

    QCoro::Task<void> OnLaunched(Common::LaunchActivatedEventArgs args);
    QCoro::Task<void> OnFileActivated(Common::FileActivatedEventArgs args);
    QCoro::Task<void> OnActivated(Common::ProtocolActivatedEventArgs args);

    bool IsSuspended() const { return _suspended; }
    bool IsQuitting() const { return _quitting; }

    // Ends the process as closing the window does (reading position, status push, pending
    // saves, each bounded), for a quit signal. Asked again while quitting, nothing more.
    void RequestQuit();

Q_SIGNALS:
    void Suspended();
    void Resumed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnVisibilityChanged(QWindow::Visibility visibility);
    void BeginQuit();
    QCoro::Task<void> SuspendAndQuit();

    AppCode* _appCode;
    QPointer<QWindow> _window;
    bool _suspended = false;
    bool _quitting = false;
    bool _launched = false;
};

} // namespace Quillbeck::Vellix::App
