#pragma once
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace Quillbeck::Framework::Utils {

namespace Detail {
// Logs what a handler threw (the exception in flight).
void LogHandlerFailure() noexcept;
} // namespace Detail

// A multicast event. Adding and removing handlers is lock-free: the handler list is an
// immutable snapshot replaced by compare-and-swap, retried on a lost race. Raising calls
// the handlers of the snapshot taken at the start, so a handler may unsubscribe itself.
// A handler that throws is logged and passed over: the sender and the other handlers go on
// as if it had returned.
template <typename... Args>
class Event
{
public:
    using Handler = std::function<void(Args...)>;
    using Token = unsigned long long;

    Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    Token Add(Handler handler)
    {
        const Token token = _nextToken.fetch_add(1) + 1;
        auto current = _handlers.load();
        for (;;) {
            auto next = std::make_shared<List>(current ? *current : List{});
            next->emplace_back(token, handler);
            if (_handlers.compare_exchange_weak(current, std::shared_ptr<const List>(std::move(next))))
                return token;
        }
    }

    void Remove(Token token)
    {
        auto current = _handlers.load();
        for (;;) {
            if (!current)
                return;
            auto next = std::make_shared<List>();
            for (const auto& entry : *current)
                if (entry.first != token)
                    next->push_back(entry);
            if (next->size() == current->size())
                return;
            if (_handlers.compare_exchange_weak(current, std::shared_ptr<const List>(std::move(next))))
                return;
        }
    }

    void Raise(Args... args) const
    {
        const auto snapshot = _handlers.load();
        if (!snapshot)
            return;
        for (const auto& entry : *snapshot) {
            try {
                entry.second(args...);
            } catch (...) {
                Detail::LogHandlerFailure();
            }
        }
    }

    void operator()(Args... args) const { Raise(std::forward<Args>(args)...); }

    bool HasHandlers() const
    {
        const auto snapshot = _handlers.load();
        return snapshot && !snapshot->empty();
    }

    void Clear() { _handlers.store(nullptr); }

private:
    using List = std::vector<std::pair<Token, Handler>>;
    std::atomic<std::shared_ptr<const List>> _handlers;
    std::atomic<Token> _nextToken{0};
};

// Removes its handler when it goes out of scope; for subscribers that die before the sender.
class EventSubscription
{
public:
    EventSubscription() = default;
    template <typename... Args>
    EventSubscription(Event<Args...>& event, typename Event<Args...>::Handler handler)
    {
        auto token = event.Add(std::move(handler));
        _remove = [&event, token] { event.Remove(token); };
    }
    EventSubscription(EventSubscription&& other) noexcept : _remove(std::exchange(other._remove, {})) {}
    EventSubscription& operator=(EventSubscription&& other) noexcept
    {
        if (this != &other) {
            Reset();
            _remove = std::exchange(other._remove, {});
        }
        return *this;
    }
    ~EventSubscription() { Reset(); }
    void Reset()
    {
        if (_remove)
            std::exchange(_remove, {})();
    }

private:
    std::function<void()> _remove;
};

} // namespace Quillbeck::Framework::Utils
