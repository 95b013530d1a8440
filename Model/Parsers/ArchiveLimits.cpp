/*
 * Keeps one set of limits for the whole process behind a mutex; Current hands out a copy, so a
 * later Set does not change limits already taken.
 */
#include "Model/Parsers/ArchiveLimits.h"

#include <mutex>

namespace Quillbeck::Vellix::Model::Parsers {

namespace {
std::mutex& LimitsMutex()
{
    static std::mutex m;
    return m;
}
ArchiveLimits& Stored()
{
    static ArchiveLimits limits;
    return limits;
}
} // namespace

ArchiveLimits ArchiveLimits::Current()
{
    std::lock_guard lock(LimitsMutex());
    return Stored();
}

void ArchiveLimits::Set(const ArchiveLimits& limits)
{
    std::lock_guard lock(LimitsMutex());
    Stored() = limits;
}

} // namespace Quillbeck::Vellix::Model::Parsers
