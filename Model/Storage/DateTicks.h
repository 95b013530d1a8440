#pragma once
#include <QDateTime>

#include <cstdint>
#include <optional>

namespace Quillbeck::Vellix::Model::Storage {

// Dates as the books database keeps them: the instant in UTC, counted in 100-nanosecond
// ticks since 0001-01-01 00:00:00. Qt keeps milliseconds, so finer ticks are dropped
// (rounded toward the past) on reading.
class DateTicks
{
public:
    static constexpr int64_t TicksPerMillisecond = 10000;
    // Ticks of 1970-01-01 00:00:00 UTC.
    static constexpr int64_t UnixEpochTicks = 621355968000000000LL;

    static int64_t FromDateTime(const QDateTime& value);
    // The instant, as a UTC date and time.
    static QDateTime ToDateTime(int64_t ticks);
    // `storedTicks` when they still give `value` (the date did not change since it was
    // read), else the ticks of `value`.
    static int64_t FromDateTime(const QDateTime& value, int64_t storedTicks);
};

} // namespace Quillbeck::Vellix::Model::Storage
