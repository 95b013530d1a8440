#pragma once
#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

namespace Quillbeck::Vellix::App::Mvvm {

// The command contract that buttons bind to: `enabled: cmd.CanExecute(param)` re-read on
// CanExecuteChanged, `onClicked: cmd.Execute(param)`. Execute never throws: a failure is
// logged and shown with the common error dialog.
class ICommand : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Commands are made by view models")
public:
    using QObject::QObject;
    Q_INVOKABLE virtual bool CanExecute(const QVariant& parameter = {}) const = 0;
    Q_INVOKABLE virtual void Execute(const QVariant& parameter = {}) = 0;
    Q_INVOKABLE void RaiseCanExecuteChanged() { Q_EMIT CanExecuteChanged(); }

Q_SIGNALS:
    void CanExecuteChanged();

protected:
    // Logs a failure of a command's action and shows the common error dialog.
    static void ReportFailure(const char* what, const std::exception* error);
};

// A command whose action is asynchronous; ExecuteAsync lets the caller await it.
class IAsyncCommand : public ICommand
{
    Q_OBJECT
public:
    using ICommand::ICommand;
    virtual QCoro::Task<void> ExecuteAsync(QVariant parameter) = 0;
};

} // namespace Quillbeck::Vellix::App::Mvvm
