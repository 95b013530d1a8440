#include "Model/Storage/DateTicks.h"

namespace Quillbeck::Vellix::Model::Storage {

int64_t DateTicks::FromDateTime(const QDateTime& value)
{
    return value.toMSecsSinceEpoch() * TicksPerMillisecond + UnixEpochTicks;
}

QDateTime DateTicks::ToDateTime(int64_t ticks)
{
    const int64_t sinceEpoch = ticks - UnixEpochTicks;
    int64_t ms = sinceEpoch / TicksPerMillisecond;
    if (sinceEpoch % TicksPerMillisecond < 0)
        --ms;
    return QDateTime::fromMSecsSinceEpoch(ms).toLocalTime();
}

} // namespace Quillbeck::Vellix::Model::Storage
