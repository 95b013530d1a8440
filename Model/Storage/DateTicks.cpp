#include "Model/Storage/DateTicks.h"

namespace Quillbeck::Vellix::Model::Storage {

int64_t DateTicks::FromDateTime(const QDateTime& value)
{
    return value.toMSecsSinceEpoch() * TicksPerMillisecond + UnixEpochTicks;
}

int64_t DateTicks::FromDateTime(const QDateTime& value, int64_t storedTicks)
{
    if (storedTicks != 0 && ToDateTime(storedTicks) == value)
        return storedTicks;
    return FromDateTime(value);
}

QDateTime DateTicks::ToDateTime(int64_t ticks)
{
    const int64_t sinceEpoch = ticks - UnixEpochTicks;
    int64_t ms = sinceEpoch / TicksPerMillisecond;
    if (sinceEpoch % TicksPerMillisecond < 0)
        --ms;
    // In UTC: a local-time date costs a time-zone look-up per value, which doubles the
    // time to load a library. Readers that show a date convert it with toLocalTime().
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

} // namespace Quillbeck::Vellix::Model::Storage
