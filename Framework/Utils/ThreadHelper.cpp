#include "Framework/Utils/ThreadHelper.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSemaphore>
#include <QThread>
#include <QPointer>
#include <QThreadPool>
#include <atomic>
#include <qcoro/qcorotimer.h>

#include <sys/resource.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcThreading, "vellix.threading")

namespace Quillbeck::Framework::Utils {

namespace {

class UiActionEvent : public QEvent
{
public:
    static QEvent::Type EventType()
    {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }
    explicit UiActionEvent(std::function<void()> action) : QEvent(EventType()), Action(std::move(action)) {}
    std::function<void()> Action;
};

// Lives on the UI thread and runs the actions posted to it, in priority order.
class UiDispatcher : public QObject
{
public:
    bool event(QEvent* e) override
    {
        if (e->type() != UiActionEvent::EventType())
            return QObject::event(e);
        auto* action = static_cast<UiActionEvent*>(e);
        try {
            action->Action();
        } catch (const std::exception& ex) {
            qCWarning(lcThreading) << "UI action failed:" << ex.what();
        } catch (...) {
            qCWarning(lcThreading) << "UI action failed";
        }
        return true;
    }
};

UiDispatcher* Dispatcher()
{
    static UiDispatcher* dispatcher = [] {
        auto* d = new UiDispatcher();
        if (auto* app = QCoreApplication::instance()) {
            d->moveToThread(app->thread());
        }
        return d;
    }();
    return dispatcher;
}

int ToQtPriority(DispatcherPriority priority)
{
    switch (priority) {
    case DispatcherPriority::Idle:
        return Qt::LowEventPriority - 1;
    case DispatcherPriority::Low:
        return Qt::LowEventPriority;
    case DispatcherPriority::High:
        return Qt::HighEventPriority;
    case DispatcherPriority::Normal:
        break;
    }
    return Qt::NormalEventPriority;
}

// The hand-over between the UI thread, which runs the action, and the waiting caller:
// whoever comes second resumes the caller, exactly once. A caller on another thread waits
// on the semaphore instead: resuming its coroutine from the UI thread would race with the
// caller's own thread still registering itself as the awaiter of this task.
struct UiRun
{
    std::atomic<bool> done{false};
    std::atomic<bool> waiting{false};
    std::exception_ptr error;
    std::coroutine_handle<> waiter;
    QSemaphore finished;
};

// Holds the state by pointer: the coroutine machinery may copy an awaiter.
struct UiRunAwaiter
{
    UiRun* run;
    bool await_ready() const noexcept { return run->done.load(std::memory_order_acquire); }
    bool await_suspend(std::coroutine_handle<> h) noexcept
    {
        run->waiter = h;
        // False when the action finished meanwhile: carry on without suspending.
        return !run->waiting.exchange(true, std::memory_order_acq_rel);
    }
    void await_resume() const
    {
        if (run->error)
            std::rethrow_exception(run->error);
    }
};

} // namespace

void Detail::ResumeLater(std::coroutine_handle<> handle)
{
    QTimer::singleShot(0, [handle] { handle.resume(); });
}

QCoro::Task<void> ThreadHelper::DoOnUiThread(std::function<void()> action, DispatcherPriority priority)
{
    auto run = std::make_shared<UiRun>();
    auto* dispatcher = Dispatcher();
    const bool onUiThread = QThread::currentThread() == dispatcher->thread();
    QCoreApplication::postEvent(dispatcher, new UiActionEvent([run, action = std::move(action)] {
                                    try {
                                        action();
                                    } catch (...) {
                                        run->error = std::current_exception();
                                    }
                                    run->done.store(true, std::memory_order_release);
                                    run->finished.release();
                                    if (run->waiting.exchange(true, std::memory_order_acq_rel) && run->waiter)
                                        run->waiter.resume();
                                }),
                                ToQtPriority(priority));
    if (onUiThread) {
        co_await UiRunAwaiter{run.get()};
        co_return;
    }
    // Off the UI thread: block this (pool) thread until the UI has run the action; give up
    // when the application is going down and its queue will never run again.
    while (!run->finished.tryAcquire(1, 100)) {
        if (!QCoreApplication::instance() || QCoreApplication::closingDown())
            throw OperationCanceledException();
    }
    if (run->error)
        std::rethrow_exception(run->error);
}

QCoro::Task<void> ThreadHelper::Sleep(int milliseconds)
{
    // A coarse timer may fire up to 5 % early; a delay must be at least what was asked.
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(true);
    timer.start(std::max(0, milliseconds));
    co_await timer;
}

QCoro::Task<void> ThreadHelper::ExecuteAfter(int milliseconds, std::function<void()> task, bool doOnUiThread,
                                             DispatcherPriority uiThreadPriority)
{
    co_await Sleep(milliseconds);
    if (doOnUiThread)
        co_await DoOnUiThread(std::move(task), uiThreadPriority);
    else
        co_await RunOnPool(std::move(task));
}

bool ThreadHelper::IsOnUiThread() noexcept
{
    const QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

void ThreadHelper::EnsureOnUiThread(const char* what)
{
    if (IsOnUiThread())
        return;
    qCCritical(lcThreading).noquote() << what << "called off the UI thread; the call fails";
    throw InvalidOperationException(std::string(what) + " must be called on the UI thread");
}

void ThreadHelper::FireAndForget(QCoro::Task<void> task, const char* what)
{
    [](QCoro::Task<void> t, QByteArray name) -> QCoro::Task<void> {
        try {
            co_await std::move(t);
        } catch (const std::exception& ex) {
            qCWarning(lcThreading).noquote() << name << "failed:" << ex.what();
        } catch (...) {
            qCWarning(lcThreading).noquote() << name << "failed";
        }
    }(std::move(task), QByteArray(what));
}

// ---------------------------------------------------------------- pools

namespace {

thread_local QThreadPool* t_pool = nullptr;
thread_local bool t_poolIsLow = false;
thread_local bool t_lowered = false;
QThreadPool* g_lowPriorityPool = nullptr; // main thread

} // namespace

QThreadPool* Detail::CurrentPool()
{
    return t_pool ? t_pool : QThreadPool::globalInstance();
}

bool Detail::CurrentPoolIsLowPriority()
{
    return t_pool && t_poolIsLow;
}

void Detail::LowerThreadPriorityOnce()
{
    if (t_lowered)
        return;
    t_lowered = true;
    // Qt's thread priorities do nothing under Linux's normal scheduling: the nice value of
    // this thread alone does. Never raised again, so these threads serve this pool only.
    if (::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 10) != 0)
        qCDebug(lcThreading) << "Could not lower the priority of a background pool thread";
}

QThreadPool* ThreadHelper::LowPriorityPool()
{
    // Owned by the application, which waits for its work as it does for the global pool's.
    static QPointer<QThreadPool> pool;
    if (!pool) {
        pool = new QThreadPool(QCoreApplication::instance());
        pool->setMaxThreadCount(QThreadPool::globalInstance()->maxThreadCount());
        g_lowPriorityPool = pool;
    }
    return pool;
}

ThreadHelper::PoolScope::PoolScope(QThreadPool* pool) : _previous(t_pool), _previousLow(t_poolIsLow)
{
    t_pool = pool;
    t_poolIsLow = pool && pool == g_lowPriorityPool;
}

ThreadHelper::PoolScope::~PoolScope()
{
    t_pool = _previous;
    t_poolIsLow = _previousLow;
}

} // namespace Quillbeck::Framework::Utils
