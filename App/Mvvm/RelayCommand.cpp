/*
 * Runs a stored action and reports what it throws through ReportFailure instead of passing it on
 * to the caller.
 */
#include "Mvvm/RelayCommand.h"

namespace Quillbeck::Vellix::App::Mvvm {

RelayCommand::RelayCommand(std::function<void()> execute, std::function<bool()> canExecute, QObject* parent)
    : ICommand(parent), _execute(std::move(execute)), _canExecute(std::move(canExecute))
{
    if (!_execute)
        throw Framework::Utils::ArgumentNullException("execute");
}

bool RelayCommand::CanExecute(const QVariant&) const
{
    // Without a predicate the command can always run. Execute does not ask this itself.
    return !_canExecute || _canExecute();
}

void RelayCommand::Execute(const QVariant&)
{
    try {
        _execute();
    } catch (const std::exception& error) {
        ReportFailure("Command", &error);
    } catch (...) {
        // The null pointer marks something thrown that is not a std::exception.
        ReportFailure("Command", nullptr);
    }
}

} // namespace Quillbeck::Vellix::App::Mvvm
