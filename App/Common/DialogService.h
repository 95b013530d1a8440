#pragma once
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <deque>
#include <memory>

class QQmlEngine;
class QJSEngine;

namespace Quillbeck::Vellix::App::Common {

struct DialogCommand
{
    QString Label;
    QString Id;
};

// Message dialogs, one at a time: a request waits in line while another is open, and the
// caller's coroutine resumes with the id of the chosen command. Nothing blocks.
class DialogService : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool IsOpen READ IsOpen NOTIFY CurrentChanged)
    Q_PROPERTY(QString Title READ Title NOTIFY CurrentChanged)
    Q_PROPERTY(QString Content READ Content NOTIFY CurrentChanged)
    Q_PROPERTY(QVariantList Commands READ Commands NOTIFY CurrentChanged)
    Q_PROPERTY(int PendingCount READ PendingCount NOTIFY CurrentChanged)
public:
    static DialogService* Instance();
    static DialogService* create(QQmlEngine*, QJSEngine*);

    // Texts are shown as given (callers look up their resource keys). `cancelId` is what
    // Escape or closing the dialog chooses; the last command's id when empty.
    QCoro::Task<QString> ShowAsync(QString content, QString title, QList<DialogCommand> commands,
                                   QString cancelId = {});
    // The common failure dialog: "Error_GenericErrorDesc", a line break and the message.
    QCoro::Task<void> ShowGenericErrorAsync(QString message);
    // The same without waiting; for handlers that must return at once.
    void ShowGenericError(const QString& message);

    bool IsOpen() const { return _current != nullptr; }
    QString Title() const;
    QString Content() const;
    QVariantList Commands() const;
    int PendingCount() const { return int(_queue.size()); }

    Q_INVOKABLE void Choose(const QString& id);
    Q_INVOKABLE void Dismiss();

Q_SIGNALS:
    void CurrentChanged();
    void Opened(const QString& title);

private:
    struct Request;
    explicit DialogService(QObject* parent = nullptr);
    void OpenNext();

    std::shared_ptr<Request> _current;
    std::deque<std::shared_ptr<Request>> _queue;
};

} // namespace Quillbeck::Vellix::App::Common
