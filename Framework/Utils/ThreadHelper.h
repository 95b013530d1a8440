#pragma once
#include "Framework/Utils/Exceptions.h"

#include <QFuture>
#include <QLoggingCategory>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

Q_DECLARE_LOGGING_CATEGORY(lcThreading)

namespace Quillbeck::Framework::Utils {

enum class DispatcherPriority { Idle, Low, Normal, High };

namespace Detail {

// Resumes a suspended coroutine from the event loop of the current thread, never inline,
// so that the resumer's own stack unwinds first.
void ResumeLater(std::coroutine_handle<> handle);

// The pool that RunOnPool uses on this thread now: the global one unless a PoolScope says
// otherwise.
QThreadPool* CurrentPool();
bool CurrentPoolIsLowPriority();
// Lowers the calling pool thread's priority the first time it runs low-priority work.
void LowerThreadPriorityOnce();

template <typename T>
struct PoolOutcome
{
    std::optional<T> value;
    std::exception_ptr error;
};
template <>
struct PoolOutcome<void>
{
    std::exception_ptr error;
};

// The first of a task's end and a time-out; shared by both so either may come last.
template <typename T>
struct TimeoutRace
{
    bool settled = false;
    PoolOutcome<T> outcome;
    bool timedOut = false;
    std::coroutine_handle<> waiter;

    void Settle()
    {
        settled = true;
        if (auto h = std::exchange(waiter, {}))
            ResumeLater(h);
    }

    struct Awaiter
    {
        TimeoutRace* race;
        bool await_ready() const noexcept { return race->settled; }
        void await_suspend(std::coroutine_handle<> h) noexcept { race->waiter = h; }
        void await_resume() const noexcept {}
    };
    Awaiter Wait() { return Awaiter{this}; }
};

} // namespace Detail

// Leaving the current thread: the UI thread's queue, delays, time-outs and the pool.
// All model state belongs to the UI thread; pool work takes values and returns values.
//
// g++ 12 destroys a lambda with captures (or any braced temporary) twice when it is written
// inside a co_await expression, so `co_await RunOnPool([path] { ... })` frees `path` twice.
// Write the lambda outside the co_await, or pass the values as arguments:
//     auto work = [path] { return Load(path); };
//     auto result = co_await ThreadHelper::RunOnPool(std::move(work));
//     auto result = co_await ThreadHelper::RunOnPool(&Load, path);
//     auto result = co_await ThreadHelper::RunOnPool([](const QString& p) { return Load(p); }, path);
// Lambdas without captures, or capturing only `this` and references, are not affected.
class ThreadHelper
{
public:
    // Queues the action on the UI thread (never inline) and completes once it has run; a
    // failure of the action reaches the awaiting caller. On the UI thread the caller is
    // suspended; on any other thread the call blocks that thread until the action has run.
    static QCoro::Task<void> DoOnUiThread(std::function<void()> action,
                                          DispatcherPriority priority = DispatcherPriority::Normal);

    static QCoro::Task<void> Sleep(int milliseconds);

    // The pool of background loops (thumbnails): as many threads as the global pool, each
    // at a lowered priority (nice 10) for its whole life, so the window and the reader's own
    // pool work come first.
    static QThreadPool* LowPriorityPool();
    // While a scope lives, RunOnPool calls made on this thread go to `pool` (nullptr: the
    // global pool). A task started inside the scope sends the work it starts at once there;
    // work it starts after resuming goes to the global pool.
    class PoolScope
    {
    public:
        explicit PoolScope(QThreadPool* pool);
        ~PoolScope();
        PoolScope(const PoolScope&) = delete;
        PoolScope& operator=(const PoolScope&) = delete;

    private:
        QThreadPool* _previous;
        bool _previousLow;
    };

    // Completes like the task when it ends first; otherwise fails with TimeoutException.
    // The task is never cancelled: it runs on and its late outcome is dropped. A time-out of
    // -1 waits without limit; any other negative one is an argument error.
    template <typename T>
    static QCoro::Task<T> TimeoutAfter(QCoro::Task<T> task, int millisecondsTimeout)
    {
        if (millisecondsTimeout < -1)
            throw ArgumentOutOfRangeException("millisecondsTimeout must be -1 or more", "millisecondsTimeout");
        auto race = std::make_shared<Detail::TimeoutRace<T>>();
        Observe(std::move(task), race);
        if (!race->settled && millisecondsTimeout == -1) {
            co_await race->Wait();
        } else if (!race->settled) {
            QTimer::singleShot(std::max(0, millisecondsTimeout), [race] {
                if (!race->settled) {
                    race->timedOut = true;
                    race->Settle();
                }
            });
            co_await race->Wait();
        }
        if (race->timedOut)
            throw TimeoutException();
        if (race->outcome.error)
            std::rethrow_exception(race->outcome.error);
        if constexpr (!std::is_void_v<T>)
            co_return std::move(*race->outcome.value);
    }

    // Sleeps, then runs the action on the UI thread or on the pool.
    static QCoro::Task<void> ExecuteAfter(int milliseconds, std::function<void()> task, bool doOnUiThread = false,
                                          DispatcherPriority uiThreadPriority = DispatcherPriority::Normal);

    // Runs blocking work on the global pool and resumes on the caller's thread. A failure
    // arrives with its own type (Qt would otherwise wrap it in QUnhandledException).
    template <typename F>
    static auto RunOnPool(F work) -> QCoro::Task<std::invoke_result_t<F>>
    {
        using R = std::invoke_result_t<F>;
        using Outcome = Detail::PoolOutcome<R>;
        QThreadPool* pool = Detail::CurrentPool();
        const bool lowered = Detail::CurrentPoolIsLowPriority();
        QFuture<std::shared_ptr<Outcome>> future = QtConcurrent::run(pool, [work = std::move(work), lowered]() mutable {
            if (lowered)
                Detail::LowerThreadPriorityOnce();
            auto outcome = std::make_shared<Outcome>();
            try {
                if constexpr (std::is_void_v<R>)
                    work();
                else
                    outcome->value.emplace(work());
            } catch (...) {
                outcome->error = std::current_exception();
            }
            return outcome;
        });
        std::shared_ptr<Outcome> outcome = co_await future;
        if (outcome->error)
            std::rethrow_exception(outcome->error);
        if constexpr (!std::is_void_v<R>)
            co_return std::move(*outcome->value);
    }

    // The same with the values handed over as arguments (copied or moved into the job), so
    // that no capturing lambda needs to appear inside a co_await expression.
    template <typename F, typename... Args>
        requires(sizeof...(Args) > 0)
    static auto RunOnPool(F work, Args... args) -> QCoro::Task<std::invoke_result_t<F, Args&...>>
    {
        auto job = [work = std::move(work), ... args = std::move(args)]() mutable {
            return std::invoke(work, args...);
        };
        return RunOnPool(std::move(job));
    }

    // Whether the caller runs on the UI thread, which owns all model state (true while no
    // application object exists: nothing runs an event loop yet).
    static bool IsOnUiThread() noexcept;
    // The owner check of the model's entry points, in every build: off the UI thread it logs
    // `what` and fails the call with InvalidOperationException.
    static void EnsureOnUiThread(const char* what);

    // Starts work that nobody awaits; a failure is logged under `what` instead of being lost.
    static void FireAndForget(QCoro::Task<void> task, const char* what);

private:
    template <typename T>
    static QCoro::Task<void> Observe(QCoro::Task<T> task, std::shared_ptr<Detail::TimeoutRace<T>> race)
    {
        try {
            if constexpr (std::is_void_v<T>)
                co_await std::move(task);
            else
                race->outcome.value.emplace(co_await std::move(task));
        } catch (...) {
            race->outcome.error = std::current_exception();
        }
        if (!race->settled)
            race->Settle();
    }
};

} // namespace Quillbeck::Framework::Utils
