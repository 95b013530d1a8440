#pragma once
#include <QElapsedTimer>
#include <QObject>

#include <atomic>

class QQuickWindow;

namespace Quillbeck::Vellix::App {
class AppCode;
}

namespace Quillbeck::Vellix::App::Common {

// Start-up timing: with VELLIX_EXIT_AFTER_FIRST_FRAME=1 in the environment, the process
// prints "first-frame-ms <n>" (milliseconds since `started`) on standard output once the
// window has shown its first frame of the main page, and quits with code 0. Used by the
// cold-start benchmark; does nothing otherwise.
class FirstFrameProbe : public QObject
{
    Q_OBJECT
public:
    static bool Requested();

    FirstFrameProbe(QQuickWindow* window, AppCode* code, QElapsedTimer started, QObject* parent = nullptr);

private:
    void Finish();

    QElapsedTimer _started;
    // Set on the UI thread when the main page is the window's content; read by the render
    // thread while the UI thread is blocked in the scene's synchronisation.
    std::atomic<bool> _mainPageShown{false};
    std::atomic<bool> _mainPageSynced{false};
    std::atomic<bool> _finished{false};
};

} // namespace Quillbeck::Vellix::App::Common
