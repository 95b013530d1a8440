#pragma once
#include "Mvvm/ICommand.h"

#include <functional>

namespace Quillbeck::Vellix::App::Mvvm {

// A command over an asynchronous action. It cannot execute while an execution runs, so a
// bound button greys out until the action ends, successfully or not.
class AsyncRelayCommand : public IAsyncCommand
{
    Q_OBJECT
    Q_PROPERTY(bool IsExecuting READ IsExecuting NOTIFY CanExecuteChanged)
public:
    using Action = std::function<QCoro::Task<void>(QVariant)>;
    using Predicate = std::function<bool(const QVariant&)>;

    explicit AsyncRelayCommand(Action action, Predicate canExecute = {}, QObject* parent = nullptr);

    bool CanExecute(const QVariant& parameter = {}) const override;
    // Awaitable form: the action's failure reaches the awaiter, after the command is idle again.
    QCoro::Task<void> ExecuteAsync(QVariant parameter) override;
    // What buttons call: runs the action without waiting; a failure is logged and shown with
    // the common error dialog instead of reaching the event loop.
    void Execute(const QVariant& parameter = {}) override;

    bool IsExecuting() const { return _isExecuting; }

private:
    void _ChangeIsExecuting(bool value);
    QCoro::Task<void> ExecuteGuarded(QVariant parameter);

    Predicate _canExecute;
    bool _isExecuting = false;
    Action _action;
};

} // namespace Quillbeck::Vellix::App::Mvvm
