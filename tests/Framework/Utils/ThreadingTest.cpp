/*
 * Checks how work moves between the UI thread and the pools, and how the asynchronous lock and the
 * event type behave under time-outs, failures and concurrent use. The test thread plays the UI
 * thread: Await and SpinUntil let queued work proceed on it while a test waits. Coroutines record
 * what happened in local vectors and flags, so those must outlive the work that writes to them.
 * Many tests tell right from wrong by order or by elapsed time, so the delays are chosen relative
 * to each other.
 */
#include "Framework/Utils/AsyncMutex.h"
#include "Framework/Utils/Event.h"
#include "Framework/Utils/ThreadHelper.h"
#include "common/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <sys/resource.h>
#include <unistd.h>

using namespace Quillbeck::Framework::Utils;
using VellixTest::Await;

namespace {

// A type of the tests' own: catching exactly this shows that a failure came through unchanged and
// was not wrapped or replaced.
struct CustomError : std::runtime_error
{
    CustomError() : std::runtime_error("custom") {}
};

QCoro::Task<int> ValueAfter(int ms, int value)
{
    co_await ThreadHelper::Sleep(ms);
    co_return value;
}

// The co_await makes this a coroutine, so the exception is kept in the task and surfaces when the
// task is awaited, not when the function is called.
QCoro::Task<int> FailAfter(int ms)
{
    co_await ThreadHelper::Sleep(ms);
    throw CustomError();
}

} // namespace

TEST(ThreadHelper, DoOnUiThreadIsQueuedNotInline)
{
    std::vector<int> order;
    auto outer = [&]() -> QCoro::Task<void> {
        // The action is only queued here, so 1 is recorded before it. Had it run inline, the order
        // would be 2, 1, 3.
        auto pending = ThreadHelper::DoOnUiThread([&] { order.push_back(2); });
        order.push_back(1);
        co_await std::move(pending);
        order.push_back(3);
    };
    Await(outer());
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(ThreadHelper, DoOnUiThreadRunsOnTheUiThreadInPriorityOrder)
{
    std::vector<int> order;
    auto* ui = QThread::currentThread();
    QThread* ranOn = nullptr;
    auto task = [&]() -> QCoro::Task<void> {
        // The low-priority action is queued first but must run second, so the expected order is 2,
        // 1.
        auto low = ThreadHelper::DoOnUiThread([&] { order.push_back(1); }, DispatcherPriority::Low);
        auto high = ThreadHelper::DoOnUiThread([&] { order.push_back(2); ranOn = QThread::currentThread(); },
                                               DispatcherPriority::High);
        // Awaiting low first is fine although high finishes earlier: a finished task keeps its
        // result until it is awaited.
        co_await std::move(low);
        co_await std::move(high);
    };
    Await(task());
    EXPECT_EQ(order, (std::vector<int>{2, 1}));
    EXPECT_EQ(ranOn, ui);
}

TEST(ThreadHelper, TimeoutAfterPassesValueAndFailureThrough)
{
    EXPECT_EQ(Await(ThreadHelper::TimeoutAfter(ValueAfter(5, 42), 2000)), 42);
    EXPECT_THROW(Await(ThreadHelper::TimeoutAfter(FailAfter(5), 2000)), CustomError);
}

TEST(ThreadHelper, TimeoutAfterAbandonsTheLateTaskWithoutFreeingIt)
{
    auto finished = std::make_shared<bool>(false);
    // The flag is a shared pointer taken by value, so the coroutine holds its own reference and
    // can still write to it after the caller has given up waiting.
    auto late = [](std::shared_ptr<bool> flag) -> QCoro::Task<int> {
        co_await ThreadHelper::Sleep(150);
        *flag = true;
        co_return 1;
    };
    QElapsedTimer timer;
    timer.start();
    EXPECT_THROW(Await(ThreadHelper::TimeoutAfter(late(finished), 20)), TimeoutException);
    // The limit is 20 ms and the work takes 150 ms. Staying below 140 shows that the caller was
    // released by the time-out and not by the end of the work.
    EXPECT_LT(timer.elapsed(), 140);
    EXPECT_FALSE(*finished);
    // The abandoned task must still run to its end, which it shows by setting the flag.
    EXPECT_TRUE(VellixTest::SpinUntil([&] { return *finished; }));
}

TEST(ThreadHelper, SleepZeroAndExecuteAfterOffTheUiThread)
{
    Await(ThreadHelper::Sleep(0));
    // Atomic because the action may write it on a pool thread while the test reads it here.
    std::atomic<QThread*> ranOn{nullptr};
    Await(ThreadHelper::ExecuteAfter(1, [&] { ranOn = QThread::currentThread(); }));
    EXPECT_NE(ranOn.load(), QThread::currentThread());
    // With true as the last argument the action runs on the UI thread instead of the pool.
    Await(ThreadHelper::ExecuteAfter(1, [&] { ranOn = QThread::currentThread(); }, true));
    EXPECT_EQ(ranOn.load(), QThread::currentThread());
}

TEST(ThreadHelper, RunOnPoolKeepsTheFailureKind)
{
    EXPECT_EQ(Await(ThreadHelper::RunOnPool([] { return 7; })), 7);
    EXPECT_THROW(Await(ThreadHelper::RunOnPool([]() -> int { throw FileNotFoundException("gone"); })),
                 FileNotFoundException);
    auto resumedOn = [&]() -> QCoro::Task<QThread*> {
        co_await ThreadHelper::RunOnPool([] {});
        // After the pool work the coroutine must be back on the thread that awaited it, or code
        // after a co_await could touch UI state from the pool.
        co_return QThread::currentThread();
    };
    EXPECT_EQ(Await(resumedOn()), QThread::currentThread());
}

TEST(AsyncMutex, SerialisesWaitersInOrder)
{
    AsyncMutex mutex;
    std::vector<int> order;
    int inside = 0, maxInside = 0;
    auto worker = [&](int id) -> QCoro::Task<void> {
        auto lock = co_await mutex.LockAsync();
        // The counter goes up on entry and down before the lock is released, so maxInside would
        // exceed 1 if two workers overlapped. The sleep below holds the lock across a suspension,
        // which gives the others a chance to get in.
        maxInside = std::max(maxInside, ++inside);
        co_await ThreadHelper::Sleep(2);
        order.push_back(id);
        --inside;
    };
    auto all = [&]() -> QCoro::Task<void> {
        // QCoro tasks start at once, so all three workers have asked for the lock, in this order,
        // before the first is awaited.
        auto a = worker(1), b = worker(2), c = worker(3);
        co_await std::move(a);
        co_await std::move(b);
        co_await std::move(c);
    };
    Await(all());
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(maxInside, 1);
    EXPECT_FALSE(mutex.IsLocked());
}

TEST(AsyncMutex, TimedOutWaiterDoesNotEnter)
{
    AsyncMutex mutex;
    auto held = mutex.TryLock();
    ASSERT_TRUE(held);
    auto waiter = [&]() -> QCoro::Task<bool> {
        auto lock = co_await mutex.LockAsync(std::chrono::milliseconds(20));
        // A timed-out wait yields an empty optional, so the caller must check it before relying on
        // the lock.
        co_return lock.has_value();
    };
    EXPECT_FALSE(Await(waiter()));
    EXPECT_TRUE(mutex.IsLocked());
    // A negative time-out gives up at once instead of waiting for ever.
    auto negative = [&]() -> QCoro::Task<bool> {
        auto lock = co_await mutex.LockAsync(std::chrono::milliseconds(-5));
        co_return lock.has_value();
    };
    EXPECT_FALSE(Await(negative()));
    held->Release();
    EXPECT_FALSE(mutex.IsLocked());
    // The same waiter gets in once the lock is free, so the earlier time-outs left nothing behind
    // that blocks it.
    EXPECT_TRUE(Await(waiter()));
}

TEST(Event, HandlersAddedAndRemovedConcurrently)
{
    Event<int> ev;
    std::atomic<int> sum{0};
    std::vector<std::thread> threads;
    // Eight threads each add and remove 200 handlers. Nothing is raised meanwhile, so sum is still
    // 0 afterwards and an empty handler list is the proof that no removal was lost.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                auto token = ev.Add([&](int v) { sum += v; });
                ev.Remove(token);
            }
        });
    for (auto& th : threads)
        th.join();
    EXPECT_FALSE(ev.HasHandlers());
    auto token = ev.Add([&](int v) { sum += v; });
    ev.Add([&](int v) { sum += 10 * v; });
    ev.Raise(1);
    ev.Remove(token);
    ev.Raise(1);
    // The first raise adds 1 and 10. The second adds only 10, because the first handler has been
    // removed, which makes 21.
    EXPECT_EQ(sum.load(), 21);
}

TEST(ThreadHelper, DoOnUiThreadFromAPoolThreadRunsOnTheUiThread)
{
    auto* ui = QThread::currentThread();
    std::atomic<QThread*> ranOn{nullptr};
    std::atomic<bool> resumed{false};
    // Many rounds: the hand-over between the two threads must never lose the wake-up.
    for (int round = 0; round < 50; ++round) {
        // Cleared before the thread starts, so the true left by the previous round can't end this
        // round's wait early.
        resumed = false;
        std::thread worker([&] {
            auto body = [&]() -> QCoro::Task<void> {
                co_await ThreadHelper::DoOnUiThread([&] { ranOn = QThread::currentThread(); });
                resumed = true;
            };
            body();
        });
        ASSERT_TRUE(VellixTest::SpinUntil([&] { return resumed.load(); })) << "round " << round;
        worker.join();
        EXPECT_EQ(ranOn.load(), ui);
    }
}

TEST(ThreadHelper, DoOnUiThreadHandsTheActionsFailureToTheCaller)
{
    // The action runs later from the queue, yet its exception must reach whoever awaits the task,
    // with its type intact.
    EXPECT_THROW(Await(ThreadHelper::DoOnUiThread([] { throw FileNotFoundException("gone"); })),
                 FileNotFoundException);
}

TEST(ThreadHelper, TimeoutAfterWithALateFailureAndWithoutLimit)
{
    // The late task fails after the time-out: nobody observes it and nothing breaks.
    auto failed = std::make_shared<bool>(false);
    // The failure comes at 60 ms, well after the 5 ms limit, so the caller has already received
    // its TimeoutException by then.
    auto lateFailure = [](std::shared_ptr<bool> flag) -> QCoro::Task<int> {
        co_await ThreadHelper::Sleep(60);
        *flag = true;
        throw CustomError();
    };
    EXPECT_THROW(Await(ThreadHelper::TimeoutAfter(lateFailure(failed), 5)), TimeoutException);
    EXPECT_TRUE(VellixTest::SpinUntil([&] { return *failed; }));

    // A limit of -1 means no limit, so the value arriving after 30 ms is returned. Other negative
    // numbers such as -2 are refused as out of range.
    EXPECT_EQ(Await(ThreadHelper::TimeoutAfter(ValueAfter(30, 5), -1)), 5);
    EXPECT_THROW(Await(ThreadHelper::TimeoutAfter(ValueAfter(1, 5), -2)), ArgumentOutOfRangeException);
    // An already finished task wins even against a zero time-out.
    auto ready = []() -> QCoro::Task<int> { co_return 9; };
    // The task has its result before TimeoutAfter is even called, because it never suspends.
    EXPECT_EQ(Await(ThreadHelper::TimeoutAfter(ready(), 0)), 9);
}

TEST(ThreadHelper, SleepZeroLetsQueuedWorkRun)
{
    // Sleep(0) suspends instead of blocking, so work queued before it runs before it ends.
    bool ran = false;
    auto task = [&]() -> QCoro::Task<void> {
        // The timer fires only from the event loop. If the sleep returned without suspending, the
        // check after it would still see false.
        QTimer::singleShot(0, [&] { ran = true; });
        co_await ThreadHelper::Sleep(0);
        EXPECT_TRUE(ran);
    };
    Await(task());
}

TEST(ThreadHelper, ExecuteAfterWaitsAndKeepsTheFailureKind)
{
    QElapsedTimer timer;
    timer.start();
    Await(ThreadHelper::ExecuteAfter(30, [] {}));
    // The bound is one below the 30 ms asked for, so a wait measured a millisecond short still
    // passes.
    EXPECT_GE(timer.elapsed(), 29);
    EXPECT_THROW(Await(ThreadHelper::ExecuteAfter(1, [] { throw FormatException("bad"); })), FormatException);
    // Running the action on the UI thread takes the other path, which must keep the exception type
    // as well.
    EXPECT_THROW(Await(ThreadHelper::ExecuteAfter(1, [] { throw FormatException("bad"); }, true)), FormatException);
}

TEST(ThreadHelper, RunOnPoolWithArgumentsAndCapturesOutsideTheAwait)
{
    // Values handed over as arguments or through a named lambda stay intact (a capturing
    // lambda written inside the co_await is freed twice by g++ 12; the sanitizer build shows it).
    const QString text = QStringLiteral("a page name long enough to live on the heap");
    // The name is taken by value, so it lives in the coroutine's own frame across all three
    // suspensions.
    auto task = [](QString name) -> QCoro::Task<qsizetype> {
        // Three ways of handing the string over: as an argument, as a capture, and as the object
        // of a member function pointer. Each returns its length, hence the factor of three in the
        // check.
        const qsizetype a = co_await ThreadHelper::RunOnPool([](const QString& s) { return s.size(); }, name);
        auto work = [name] { return name.size(); };
        const qsizetype b = co_await ThreadHelper::RunOnPool(std::move(work));
        const qsizetype c = co_await ThreadHelper::RunOnPool(&QString::size, name);
        co_return a + b + c;
    };
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Await(task(text)), 3 * text.size());
}

TEST(ThreadHelper, FireAndForgetLogsInsteadOfThrowing)
{
    bool ran = false;
    // Taking the flag by reference is sound here because the test does not return before the
    // coroutine has set it, and nothing touches it afterwards.
    auto failing = [](bool& flag) -> QCoro::Task<void> {
        co_await ThreadHelper::Sleep(1);
        flag = true;
        throw IOException("disk full");
    };
    // Nobody awaits this task, so its exception must not escape into the event loop or the test.
    ThreadHelper::FireAndForget(failing(ran), "test work");
    EXPECT_TRUE(VellixTest::SpinUntil([&] { return ran; }));
    QCoreApplication::processEvents();
}

TEST(AsyncMutex, LockPassesOverATimedOutWaiterToTheNext)
{
    AsyncMutex mutex;
    std::vector<std::string> log;
    auto held = mutex.TryLock();
    // This waiter queues first but gives up after 5 ms, while the lock stays held for about 30 ms.
    // The release must then pass over it and wake the patient one.
    auto impatient = [&]() -> QCoro::Task<void> {
        auto lock = co_await mutex.LockAsync(std::chrono::milliseconds(5));
        log.push_back(lock ? "impatient in" : "impatient gave up");
    };
    auto patient = [&]() -> QCoro::Task<void> {
        auto lock = co_await mutex.LockAsync();
        log.push_back("patient in");
        // The patient waiter holds the lock at this point, so a further attempt has to come back
        // empty.
        EXPECT_FALSE(mutex.TryLock());
    };
    auto all = [&]() -> QCoro::Task<void> {
        auto a = impatient();
        auto b = patient();
        co_await ThreadHelper::Sleep(30);
        held->Release();
        co_await std::move(a);
        co_await std::move(b);
    };
    Await(all());
    EXPECT_EQ(log, (std::vector<std::string>{"impatient gave up", "patient in"}));
    EXPECT_FALSE(mutex.IsLocked());
}

TEST(Event, HandlerMayUnsubscribeItselfAndSubscriptionsEndWithScope)
{
    Event<int> ev;
    int calls = 0;
    // Declared before the handler so that the handler can capture it by reference. The handler
    // reads it only when raised, after Add has stored the real token.
    Event<int>::Token self = 0;
    self = ev.Add([&](int) {
        ++calls;
        ev.Remove(self);
    });
    {
        EventSubscription sub(ev, [&](int v) { calls += v; });
        // The first handler adds 1 and removes itself during the raise, and the scoped one adds
        // 10, which makes 11. Both are gone by the next raise, so the total stays there.
        ev.Raise(10);
    }
    ev.Raise(10);
    EXPECT_EQ(calls, 11);
    EXPECT_FALSE(ev.HasHandlers());
}

TEST(ThreadHelper, WorkStartedInALowPriorityScopeRunsNicedOnItsOwnPool)
{
    struct Seen
    {
        int nice = 0;
        QThread* thread = nullptr;
    };
    auto probe = [] {
        errno = 0;
        // On Linux the nice value belongs to a thread, so the probe asks for the id of the thread
        // it is running on.
        return Seen{::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid())), QThread::currentThread()};
    };
    // The lambda is called on the spot, so the scope ends as soon as the work has been started.
    // The returned task lives on and may finish after the scope has gone.
    QCoro::Task<Seen> low = [&] {
        ThreadHelper::PoolScope scope(ThreadHelper::LowPriorityPool());
        return ThreadHelper::RunOnPool(probe);
    }();
    // The scope covers only what starts inside it.
    QCoro::Task<Seen> normal = ThreadHelper::RunOnPool(probe);
    const Seen lowSeen = Await(std::move(low));
    const Seen normalSeen = Await(std::move(normal));
    EXPECT_GT(lowSeen.nice, normalSeen.nice);
    // An id of 0 means the calling thread, so ordinary pool work must run at the same nice value
    // as the test thread.
    EXPECT_EQ(normalSeen.nice, ::getpriority(PRIO_PROCESS, 0));
    EXPECT_NE(lowSeen.thread, normalSeen.thread);
    EXPECT_EQ(ThreadHelper::LowPriorityPool()->maxThreadCount(), QThreadPool::globalInstance()->maxThreadCount());
}

// One failing subscriber must not decide what the sender or the other subscribers see.
TEST(Event, AThrowingHandlerIsLoggedAndTheOthersStillRun)
{
    Event<int> ev;
    std::vector<int> seen;
    ev.Add([&](int v) { seen.push_back(v); });
    ev.Add([](int) { throw std::runtime_error("page handler failed"); });
    // An int is not derived from std::exception, so catching only that type would let this one
    // through and stop the handler after it.
    ev.Add([](int) { throw 42; });
    ev.Add([&](int v) { seen.push_back(v * 10); });
    EXPECT_NO_THROW(ev.Raise(1));
    // The call operator raises the event just as Raise does.
    EXPECT_NO_THROW(ev(2));
    // For each raise the first and last handlers record v and v * 10, in the order they were
    // added, in spite of the two failures between them.
    EXPECT_EQ(seen, (std::vector<int>{1, 10, 2, 20}));
}

// The model's locks belong to the UI thread. A pool job that reaches for one is refused in
// every build (this suite runs without assertions in release), and the lock stays free.
TEST(ThreadHelper, ModelEntryPointsRefuseCallsOffTheUiThread)
{
    EXPECT_TRUE(ThreadHelper::IsOnUiThread());
    EXPECT_NO_THROW(ThreadHelper::EnsureOnUiThread("test"));
    AsyncMutex mutex;
    auto tryLock = [&mutex] { return mutex.TryLock().has_value(); };
    // Off the UI thread TryLock throws instead of returning an empty optional, so a misplaced call
    // can't be mistaken for a lock that is merely busy.
    EXPECT_THROW(Await(ThreadHelper::RunOnPool(tryLock)), InvalidOperationException);
    auto check = [] { ThreadHelper::EnsureOnUiThread("test"); };
    EXPECT_THROW(Await(ThreadHelper::RunOnPool(check)), InvalidOperationException);
    auto onPool = [] { return ThreadHelper::IsOnUiThread(); };
    EXPECT_FALSE(Await(ThreadHelper::RunOnPool(onPool)));
    EXPECT_FALSE(mutex.IsLocked());
    // The refused attempt must not have taken the lock, so the UI thread can still get it.
    EXPECT_TRUE(mutex.TryLock().has_value());
}
