// Feeds arbitrary bytes to the readers of the maker's documents: the notifications feed,
// the warnings feed and the change log. A feed reads, or fails with FeedFormatException; the
// change log reads what it can. Nothing else may happen.
#include "Model/Notifications/ChangeLog.h"
#include "Model/Notifications/FeedJson.h"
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
    try {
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
    } catch (const FeedFormatException&) {
    }
    return 0;
}
