/*
 * Carries a quit signal from the signal handler into the Qt event loop. The handler writes the
 * signal number as one byte into a pipe, a socket notifier wakes on the read end, and OnReadable
 * drains the pipe and emits QuitRequested for each byte. The pipe and the previous handlers are
 * shared by the process, so only the object that installed them puts them back.
 */
#include "AppQuitSignals.h"

#include <QLoggingCategory>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

Q_DECLARE_LOGGING_CATEGORY(lcApp)

namespace Quillbeck::Vellix::App {

namespace {

constexpr int Signals[] = {SIGTERM, SIGINT, SIGHUP};
// The pipe from the handler to the event loop; the handler may only write(2).
int g_pipe[2] = {-1, -1};
struct sigaction g_previous[sizeof(Signals) / sizeof(Signals[0])];

void OnSignal(int signalNumber)
{
    // The interrupted code may be about to read errno, which write can change.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const auto written = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

} // namespace

AppQuitSignals::AppQuitSignals(QObject* parent) : QObject(parent)
{
    if (g_pipe[0] >= 0) {
        qCWarning(lcApp) << "The quit signals are handled already";
        return;
    }
    // Non-blocking at both ends: a full pipe cannot hang the handler, and the loop in OnReadable
    // ends once the pipe is empty.
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        qCWarning(lcApp) << "Cannot handle the quit signals:" << qt_error_string(errno);
        g_pipe[0] = g_pipe[1] = -1;
        return;
    }
    _notifier = std::make_unique<QSocketNotifier>(g_pipe[0], QSocketNotifier::Read);
    connect(_notifier.get(), &QSocketNotifier::activated, this, &AppQuitSignals::OnReadable);
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(Signals); ++i)
        ::sigaction(Signals[i], &action, &g_previous[i]);
    _installed = true;
}

AppQuitSignals::~AppQuitSignals()
{
    if (!_installed)
        return;
    // The handlers go back before the pipe closes, or a late signal would write to a closed
    // descriptor.
    for (size_t i = 0; i < std::size(Signals); ++i)
        ::sigaction(Signals[i], &g_previous[i], nullptr);
    _notifier.reset();
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void AppQuitSignals::OnReadable()
{
    unsigned char bytes[16];
    for (;;) {
        const auto count = ::read(g_pipe[0], bytes, sizeof(bytes));
        if (count <= 0)
            break;
        for (ssize_t i = 0; i < count; ++i) {
            qCInfo(lcApp) << "Quitting on signal" << int(bytes[i]);
            Q_EMIT QuitRequested(bytes[i]);
        }
    }
}

} // namespace Quillbeck::Vellix::App
