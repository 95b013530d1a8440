#pragma once
#include "Mvvm/ICommand.h"

#include "Framework/Utils/Exceptions.h"

#include <functional>

namespace Quillbeck::Vellix::App::Mvvm {

// A command over an action without parameter and an optional predicate.
class RelayCommand : public ICommand
{
    Q_OBJECT
public:
    // Fails with ArgumentNullException("execute") when the action is missing.
    explicit RelayCommand(std::function<void()> execute, std::function<bool()> canExecute = {},
                          QObject* parent = nullptr);

    bool CanExecute(const QVariant& parameter = {}) const override;
    void Execute(const QVariant& parameter = {}) override;

private:
    std::function<void()> _execute;
    std::function<bool()> _canExecute;
};

// A command over an action taking one value of type T; the parameter is converted to T.
template <typename T>
class RelayCommandOf : public ICommand
{
public:
    explicit RelayCommandOf(std::function<void(T)> execute, std::function<bool(T)> canExecute = {},
                            QObject* parent = nullptr)
        : ICommand(parent), _execute(std::move(execute)), _canExecute(std::move(canExecute))
    {
        if (!_execute)
            throw Framework::Utils::ArgumentNullException("execute");
    }

    bool CanExecute(const QVariant& parameter = {}) const override
    {
        return !_canExecute || _canExecute(parameter.value<T>());
    }

    void Execute(const QVariant& parameter = {}) override
    {
        try {
            _execute(parameter.value<T>());
        } catch (const std::exception& error) {
            ReportFailure("Command", &error);
        } catch (...) {
            ReportFailure("Command", nullptr);
        }
    }

private:
    std::function<void(T)> _execute;
    std::function<bool(T)> _canExecute;
};

} // namespace Quillbeck::Vellix::App::Mvvm
