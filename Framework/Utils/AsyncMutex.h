#pragma once
#include <qcoro/qcorotask.h>

#include <chrono>
#include <coroutine>
#include <deque>
#include <memory>
#include <optional>

namespace Quillbeck::Framework::Utils {

// A one-slot asynchronous lock for coroutines of one thread (the UI thread). Waiters queue
// in order and are resumed from the event loop. Not re-entrant. A waiter whose time-out
// expires gives up and never enters the guarded section. Taking it off the UI thread is the
// mistake of a pool job that reached into the model: the call fails (and is logged) in
// every build instead of racing.
class AsyncMutex
{
public:
    class Lock
    {
    public:
        Lock() = default;
        Lock(Lock&& other) noexcept : _mutex(std::exchange(other._mutex, nullptr)) {}
        Lock& operator=(Lock&& other) noexcept;
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;
        ~Lock() { Release(); }
        void Release();
        bool OwnsLock() const { return _mutex != nullptr; }

    private:
        friend class AsyncMutex;
        explicit Lock(AsyncMutex* mutex) : _mutex(mutex) {}
        AsyncMutex* _mutex = nullptr;
    };

    AsyncMutex() = default;
    AsyncMutex(const AsyncMutex&) = delete;
    AsyncMutex& operator=(const AsyncMutex&) = delete;

    QCoro::Task<Lock> LockAsync();
    // Nothing when the time-out expires before the lock is free.
    QCoro::Task<std::optional<Lock>> LockAsync(std::chrono::milliseconds timeout);
    std::optional<Lock> TryLock();
    bool IsLocked() const { return _locked; }

private:
    enum class WaiterState { Pending, Granted, TimedOut };
    struct Waiter
    {
        std::coroutine_handle<> handle;
        WaiterState state = WaiterState::Pending;
    };
    struct Awaiter
    {
        AsyncMutex* mutex;
        std::shared_ptr<Waiter> waiter;
        std::optional<std::chrono::milliseconds> timeout;
        bool await_ready();
        void await_suspend(std::coroutine_handle<> h);
        bool await_resume() const { return !waiter || waiter->state == WaiterState::Granted; }
    };

    void Unlock();

    bool _locked = false;
    std::deque<std::shared_ptr<Waiter>> _waiters;
};

} // namespace Quillbeck::Framework::Utils
