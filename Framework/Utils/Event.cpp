/*
 * Logs the exception in flight as a warning; call it only inside a catch block, since a bare
 * `throw` elsewhere ends the program.
 */
#include "Framework/Utils/Event.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcEvents, "vellix.events")

namespace Quillbeck::Framework::Utils::Detail {

void LogHandlerFailure() noexcept
{
    try {
        throw;
    } catch (const std::exception& e) {
        qCWarning(lcEvents) << "an event handler failed:" << e.what();
    } catch (...) {
        qCWarning(lcEvents) << "an event handler failed";
    }
}

} // namespace Quillbeck::Framework::Utils::Detail
