/*
 * Gives commands one shared way to report a failed action: the message is logged, then shown in a
 * dialog. A null error yields "unknown failure".
 */
#include "Mvvm/ICommand.h"

#include "Common/DialogService.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcCommands, "vellix.commands")

namespace Quillbeck::Vellix::App::Mvvm {

void ICommand::ReportFailure(const char* what, const std::exception* error)
{
    const QString message = error ? QString::fromUtf8(error->what()) : QStringLiteral("unknown failure");
    qCWarning(lcCommands) << what << "failed:" << message;
    Common::DialogService::Instance()->ShowGenericError(message);
}

} // namespace Quillbeck::Vellix::App::Mvvm
