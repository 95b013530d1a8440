/*
 * Measures the time to the first frame of the main page, prints it and ends the process. Three
 * flags are passed in order: the main page is the window's content, a scene synchronisation has
 * followed, and a frame has been swapped after that. Finish then runs through the event loop of
 * the probe's own thread.
 */
#include "Common/FirstFrameProbe.h"

#include "AppCode.h"

#include <QCoreApplication>
#include <QQuickWindow>

#include <cstdio>

namespace Quillbeck::Vellix::App::Common {

bool FirstFrameProbe::Requested()
{
    return qEnvironmentVariableIntValue("VELLIX_EXIT_AFTER_FIRST_FRAME") == 1;
}

FirstFrameProbe::FirstFrameProbe(QQuickWindow* window, AppCode* code, QElapsedTimer started, QObject* parent)
    : QObject(parent), _started(started)
{
    auto update = [this, code] {
        if (code->WindowContent() == AppCode::WindowContentKind::MainContent)
            _mainPageShown = true;
    };
    connect(code, &AppCode::WindowContentChanged, this, update);
    // The main page may already be showing, in which case no further change signal would report
    // it.
    update();
    // The frame that follows a synchronisation made after the main page came is its first.
    connect(
        window, &QQuickWindow::afterSynchronizing, this,
        [this] {
            // A frame synchronised before the page came may be swapped after it; this second flag
            // keeps that frame from counting.
            if (_mainPageShown)
                _mainPageSynced = true;
        },
        Qt::DirectConnection);
    connect(
        window, &QQuickWindow::frameSwapped, this,
        [this] {
            // Frames keep coming until the process quits, and the exchange lets only the first of
            // them queue Finish.
            if (_mainPageSynced && !_finished.exchange(true))
                QMetaObject::invokeMethod(this, &FirstFrameProbe::Finish, Qt::QueuedConnection);
        },
        Qt::DirectConnection);
}

void FirstFrameProbe::Finish()
{
    std::printf("first-frame-ms %lld\n", static_cast<long long>(_started.elapsed()));
    // Output to a pipe is buffered, so it is flushed before the exit begins.
    std::fflush(stdout);
    QCoreApplication::exit(0);
}

} // namespace Quillbeck::Vellix::App::Common
