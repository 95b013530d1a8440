// Feeds arbitrary bytes to the readers of the maker's documents: the notifications feed,
// the warnings feed and the change log. Each reads what it can and never fails otherwise.
#include "Model/Notifications/ChangeLog.h"
#include "Model/Notifications/NotificationFetcher.h"
#include "Model/Notifications/WarningsFetcher.h"

#include <cstddef>
#include <cstdint>

using namespace Quillbeck::Vellix::Model::Notifications;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray body(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    switch (data[0] % 3) {
    case 0:
        NotificationFetcher::Parse(body);
        break;
    case 1:
        WarningsFetcher::Parse(body);
        break;
    default: {
        bool complete = false;
        ChangeLog::Parse(body, &complete);
        break;
    }
    }
    return 0;
}
