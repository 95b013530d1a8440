/*
 * Passes a one-slot lock between coroutines without blocking their thread. A free lock is taken at
 * once; otherwise the waiter is queued, and either Unlock or its timer settles its state and
 * resumes it. The flag and the queue have no synchronisation of their own, so all calls belong on
 * one thread. A Lock holds a plain pointer, so the mutex must outlive it.
 */
#include "Framework/Utils/AsyncMutex.h"

#include "Framework/Utils/ThreadHelper.h"

#include <QTimer>

#include <algorithm>

namespace Quillbeck::Framework::Utils {

AsyncMutex::Lock& AsyncMutex::Lock::operator=(Lock&& other) noexcept
{
    // Without this test, a self-assignment would release the lock it holds.
    if (this != &other) {
        Release();
        _mutex = std::exchange(other._mutex, nullptr);
    }
    return *this;
}

// The pointer is cleared before unlocking, so a second call or the destructor does nothing.
void AsyncMutex::Lock::Release()
{
    if (auto* mutex = std::exchange(_mutex, nullptr))
        mutex->Unlock();
}

bool AsyncMutex::Awaiter::await_ready()
{
    if (!mutex->_locked) {
        mutex->_locked = true;
        return true;
    }
    return false;
}

// The waiter is shared with the timer's lambda, which may run after the coroutine has finished.
void AsyncMutex::Awaiter::await_suspend(std::coroutine_handle<> h)
{
    waiter = std::make_shared<Waiter>();
    waiter->handle = h;
    mutex->_waiters.push_back(waiter);
    if (timeout) {
        // Qt drops a timer with a negative interval, which would make the wait endless.
        QTimer::singleShot(std::max(*timeout, std::chrono::milliseconds(0)), [w = waiter] {
            // The timer also fires for a waiter that already got the lock; resuming it again would
            // be undefined.
            if (w->state != WaiterState::Pending)
                return;
            w->state = WaiterState::TimedOut;
            w->handle.resume();
        });
    }
}

// `_locked` stays true during a handover and is cleared only when no pending waiter is left.
// Timed-out waiters stay queued until they are skipped here.
void AsyncMutex::Unlock()
{
    while (!_waiters.empty()) {
        auto next = std::move(_waiters.front());
        _waiters.pop_front();
        if (next->state != WaiterState::Pending)
            continue;
        // The lock passes straight to the next waiter, so nobody can slip in between.
        next->state = WaiterState::Granted;
        Detail::ResumeLater(next->handle);
        return;
    }
    _locked = false;
}

QCoro::Task<AsyncMutex::Lock> AsyncMutex::LockAsync()
{
    ThreadHelper::EnsureOnUiThread("a model operation");
    co_await Awaiter{this, nullptr, std::nullopt};
    co_return Lock(this);
}

QCoro::Task<std::optional<AsyncMutex::Lock>> AsyncMutex::LockAsync(std::chrono::milliseconds timeout)
{
    ThreadHelper::EnsureOnUiThread("a model operation");
    const bool entered = co_await Awaiter{this, nullptr, timeout};
    if (!entered)
        co_return std::nullopt;
    co_return std::optional<Lock>(Lock(this));
}

std::optional<AsyncMutex::Lock> AsyncMutex::TryLock()
{
    ThreadHelper::EnsureOnUiThread("a model operation");
    if (_locked)
        return std::nullopt;
    _locked = true;
    return Lock(this);
}

} // namespace Quillbeck::Framework::Utils
