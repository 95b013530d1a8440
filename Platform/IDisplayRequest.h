#pragma once

namespace Quillbeck::Vellix::Platform {

// Keeps the screen from blanking while it is held. Requests nest: the screen may blank
// again once every RequestActive has been matched by a RequestRelease.
class IDisplayRequest
{
public:
    virtual ~IDisplayRequest() = default;
    virtual void RequestActive() = 0;
    virtual void RequestRelease() = 0;
    virtual bool IsActive() const = 0;
};

} // namespace Quillbeck::Vellix::Platform
