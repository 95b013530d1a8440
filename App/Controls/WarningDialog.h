#pragma once
#include "Model/Notifications/Warning.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QQmlEngine;
class QJSEngine;

namespace Quillbeck::Vellix::App::Controls {

// The dialog of a warning from the maker: its title, its HTML body shown as rich text
// (nothing in it runs), a confirm button and a contact link. Only the confirm button marks
// the warning shown; a warning dismissed otherwise comes back at the next visit.
class WarningDialog : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool IsOpen READ IsOpen NOTIFY CurrentChanged)
    Q_PROPERTY(QString DialogTitle READ DialogTitle NOTIFY CurrentChanged)
    Q_PROPERTY(QString HtmlMessage READ HtmlMessage NOTIFY CurrentChanged)
    Q_PROPERTY(QString ConfirmText READ ConfirmText NOTIFY CurrentChanged)
    Q_PROPERTY(QString ContactText READ ContactText NOTIFY CurrentChanged)
    Q_PROPERTY(int MaxMessageHeight READ MaxMessageHeight CONSTANT)
public:
    static constexpr int MessageHeightLimit = 400;

    static WarningDialog* Instance();
    static WarningDialog* create(QQmlEngine*, QJSEngine*);

    // The rich-text document of a warning body: the style of the dialog around the
    // fragment, joined as text (the fragment is never used as a format).
    static QString BuildDocument(const QString& html);

    // Shows the warning; completes when the dialog closes, however it closes.
    QCoro::Task<void> ShowAsync(Model::Notifications::Warning warning);

    // The shelf page's sequence: every pending warning, one dialog after the other; a
    // failure ends it silently. A call while a sequence runs does nothing.
    static QCoro::Task<void> ShowPendingWarnings();
    // For tests: where the warnings come from (the warning feed by default).
    static void SetSource(std::function<QCoro::Task<QList<Model::Notifications::Warning>>()> source);

    bool IsOpen() const { return _warning.has_value(); }
    QString DialogTitle() const;
    QString HtmlMessage() const;
    QString ConfirmText() const;
    QString ContactText() const;
    static int MaxMessageHeight() { return MessageHeightLimit; }

    Q_INVOKABLE void OK_Click();
    Q_INVOKABLE void ContactUs_Click();
    // Closing without confirming (Escape, a click beside it).
    Q_INVOKABLE void Dismiss();
    Q_INVOKABLE void OpenLink(const QString& url);

Q_SIGNALS:
    void CurrentChanged();
    void Closed();

private:
    explicit WarningDialog(QObject* parent = nullptr);
    void Close();

    std::optional<Model::Notifications::Warning> _warning;
    bool _sequenceRunning = false;
};

} // namespace Quillbeck::Vellix::App::Controls
