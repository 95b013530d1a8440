/*
 * Shows message dialogs one after another and hands each caller the id chosen in its own.
 * ShowAsync puts a request in the queue, opens it if nothing is showing, and suspends on that
 * request's signal. Choose closes the current request, moves the next one up through OpenNext and
 * then emits the signal that resumes the waiting coroutine. The current request and the queue are
 * the shared state, and CurrentChanged announces changes to either.
 */
#include "Common/DialogService.h"

#include "Common/Strings.h"
#include "Framework/Utils/ThreadHelper.h"

#include <QCoreApplication>
#include <QJSEngine>
#include <QLoggingCategory>
#include <QVariantMap>
#include <qcoro/qcorosignal.h>

Q_LOGGING_CATEGORY(lcDialogs, "vellix.dialogs")

namespace Quillbeck::Vellix::App::Common {

// The awaiting coroutine listens to its own request object, so closing one dialog can never
// resume the caller of another.
class DialogRequestSignal : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
Q_SIGNALS:
    void Closed(const QString& id);
};

struct DialogService::Request
{
    QString Content;
    QString Title;
    QList<DialogCommand> Commands;
    QString CancelId;
    std::unique_ptr<DialogRequestSignal> Signal = std::make_unique<DialogRequestSignal>();
};

DialogService::DialogService(QObject* parent) : QObject(parent) {}

DialogService* DialogService::Instance()
{
    // The application object becomes the parent, so it has to exist before the first call.
    static DialogService* instance = new DialogService(QCoreApplication::instance());
    return instance;
}

DialogService* DialogService::create(QQmlEngine*, QJSEngine*)
{
    auto* instance = Instance();
    // The QML engine would otherwise own the singleton it gets from create and delete it with
    // itself, though C++ callers share the same object.
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}

QCoro::Task<QString> DialogService::ShowAsync(QString content, QString title, QList<DialogCommand> commands,
                                              QString cancelId)
{
    // At least one command is needed: the user must have something to press, and the default
    // cancel id below is read from the last one.
    if (commands.isEmpty())
        commands.append({Strings::Get("Library_UnableToOpenBookOk"), QStringLiteral("ok")});
    auto request = std::make_shared<Request>();
    request->Content = std::move(content);
    request->Title = std::move(title);
    request->Commands = std::move(commands);
    request->CancelId = cancelId.isEmpty() ? request->Commands.last().Id : cancelId;
    QPointer<DialogRequestSignal> signal = request->Signal.get();
    _queue.push_back(request);
    // A request that has to wait still changes PendingCount, which shares the CurrentChanged
    // signal.
    if (!_current)
        OpenNext();
    else
        Q_EMIT CurrentChanged();
    const QString chosen = co_await qCoro(signal.data(), &DialogRequestSignal::Closed);
    co_return chosen;
}

QCoro::Task<void> DialogService::ShowGenericErrorAsync(QString message)
{
    QList<DialogCommand> commands;
    commands.append(DialogCommand{Strings::Get("Library_UnableToOpenBookOk"), QStringLiteral("ok")});
    co_await ShowAsync(Strings::Get("Error_GenericErrorDesc") + QLatin1Char('\n') + message,
                       Strings::Get("Error_GenericErrorTitle"), std::move(commands));
}

void DialogService::ShowGenericError(const QString& message)
{
    // The message is copied into the coroutine's own parameter, so the caller's string needn't
    // outlive this call.
    Framework::Utils::ThreadHelper::FireAndForget(ShowGenericErrorAsync(message), "generic error dialog");
}

QString DialogService::Title() const
{
    return _current ? _current->Title : QString();
}

QString DialogService::Content() const
{
    return _current ? _current->Content : QString();
}

QVariantList DialogService::Commands() const
{
    QVariantList list;
    if (_current)
        for (const auto& command : _current->Commands)
            list.append(QVariantMap{{QStringLiteral("label"), command.Label}, {QStringLiteral("id"), command.Id}});
    return list;
}

void DialogService::Choose(const QString& id)
{
    if (!_current)
        return;
    // The local pointer keeps the request alive to the end of the function. Dismiss relies on
    // this, since the id it passes is a reference into that same request.
    auto closing = std::exchange(_current, nullptr);
    // The next dialog opens before the caller resumes, so a caller that shows another
    // dialog at once queues behind the ones already waiting.
    OpenNext();
    Q_EMIT closing->Signal->Closed(id);
    // The signal object is taken out of the request and deleted from the event loop, so it isn't
    // destroyed while its own emission is still being handled.
    closing->Signal.release()->deleteLater();
}

void DialogService::Dismiss()
{
    if (_current)
        Choose(_current->CancelId);
}

// Called only while no dialog is current. With an empty queue it leaves things so, and
// CurrentChanged then tells the view that the dialog has closed.
void DialogService::OpenNext()
{
    if (!_queue.empty()) {
        _current = _queue.front();
        _queue.pop_front();
        qCInfo(lcDialogs) << "Dialog:" << _current->Title;
    }
    Q_EMIT CurrentChanged();
    if (_current)
        Q_EMIT Opened(_current->Title);
}

} // namespace Quillbeck::Vellix::App::Common

#include "DialogService.moc"
