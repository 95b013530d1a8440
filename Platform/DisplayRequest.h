#pragma once
#include "Platform/IDisplayRequest.h"

#include <QDBusConnection>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

namespace Quillbeck::Vellix::Platform {

// The desktop's screen saver inhibition (org.freedesktop.ScreenSaver Inhibit/UnInhibit on
// the session bus). Without a bus, or when the service refuses, the request is only
// counted and logged: the screen may then blank, nothing else goes wrong.
//
// The calls never block the caller: Inhibit is answered later, and a release that comes
// first un-inhibits with the cookie once it arrives.
class DisplayRequest : public IDisplayRequest
{
public:
    DisplayRequest();
    explicit DisplayRequest(const QDBusConnection& bus);
    ~DisplayRequest() override;

    void RequestActive() override;
    void RequestRelease() override;
    bool IsActive() const override { return _count > 0; }

    // The display request that new readers get; tests put a double in its place.
    using Factory = std::function<std::unique_ptr<IDisplayRequest>()>;
    static std::unique_ptr<IDisplayRequest> Create();
    static void SetFactoryForTesting(Factory factory);

private:
    struct State;
    void Inhibit();
    static void UnInhibit(const QDBusConnection& bus, quint32 cookie);

    int _count = 0;
    std::shared_ptr<State> _state;
};

// An in-memory display request for tests.
class MemoryDisplayRequest : public IDisplayRequest
{
public:
    void RequestActive() override { ++Count; }
    void RequestRelease() override
    {
        if (Count > 0)
            --Count;
    }
    bool IsActive() const override { return Count > 0; }
    int Count = 0;
};

} // namespace Quillbeck::Vellix::Platform
