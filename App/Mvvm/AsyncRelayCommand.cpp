/*
 * Runs an asynchronous action as a command. Execute starts ExecuteGuarded, which awaits
 * ExecuteAsync and reports what it throws, while code that awaits ExecuteAsync itself gets the
 * exception. Both ways share the _isExecuting flag that CanExecute reads; ExecuteAsync does not
 * test it, so the caller has to ask CanExecute first.
 */
#include "Mvvm/AsyncRelayCommand.h"

#include "Framework/Utils/Exceptions.h"

#include <QPointer>

namespace Quillbeck::Vellix::App::Mvvm {

AsyncRelayCommand::AsyncRelayCommand(Action action, Predicate canExecute, QObject* parent)
    : IAsyncCommand(parent), _canExecute(std::move(canExecute)), _action(std::move(action))
{
}

bool AsyncRelayCommand::CanExecute(const QVariant& parameter) const
{
    return (!_canExecute || _canExecute(parameter)) && !_isExecuting;
}

QCoro::Task<void> AsyncRelayCommand::ExecuteAsync(QVariant parameter)
{
    _ChangeIsExecuting(true);
    QPointer<AsyncRelayCommand> self(this);
    std::exception_ptr failure;
    try {
        if (!_action)
            throw Framework::Utils::InvalidOperationException("The command has no action");
        auto action = _action; // the command may be replaced while the action runs
        co_await action(std::move(parameter));
    } catch (...) {
        failure = std::current_exception();
    }
    // The action may destroy the command while it runs. The failure is held by the coroutine, not
    // by the command, so it can still be rethrown then.
    if (self)
        self->_ChangeIsExecuting(false);
    if (failure)
        std::rethrow_exception(failure);
}

void AsyncRelayCommand::Execute(const QVariant& parameter)
{
    // Started, not awaited: the guarded coroutine runs to its first suspension right here.
    [[maybe_unused]] auto task = ExecuteGuarded(parameter);
}

QCoro::Task<void> AsyncRelayCommand::ExecuteGuarded(QVariant parameter)
{
    try {
        co_await ExecuteAsync(std::move(parameter));
    } catch (const std::exception& error) {
        ReportFailure("Command", &error);
    } catch (...) {
        ReportFailure("Command", nullptr);
    }
}

void AsyncRelayCommand::_ChangeIsExecuting(bool value)
{
    if (value == _isExecuting)
        return;
    _isExecuting = value;
    Q_EMIT CanExecuteChanged();
}

} // namespace Quillbeck::Vellix::App::Mvvm
