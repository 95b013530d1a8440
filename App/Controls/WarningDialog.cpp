/*
 * Shows warnings one at a time through a single dialog object shared by C++ and QML. The optional
 * _warning is both the content and the open flag. ShowAsync fills it and suspends until Closed is
 * emitted; confirming, dismissing and replacing a warning all go through Close, which empties it
 * and wakes the waiting coroutine. ShowPendingWarnings awaits ShowAsync in a loop, so the next
 * warning appears once the previous one has closed.
 */
#include "Controls/WarningDialog.h"

#include "Common/UriLauncher.h"
#include "Model/Notifications/FeedDownloader.h"
#include "Model/Notifications/WarningsFetcher.h"

#include <QJSEngine>
#include <QLoggingCategory>
#include <QQmlEngine>
#include <qcoro/qcorosignal.h>

Q_LOGGING_CATEGORY(lcWarnings, "vellix.warnings")

namespace Quillbeck::Vellix::App::Controls {

using Model::Notifications::Warning;

namespace {
using Source = std::function<QCoro::Task<QList<Warning>>()>;
// Empty until SetSource is called, which makes ShowPendingWarnings fall back to WarningsFetcher.
Source& CurrentSource()
{
    static Source source;
    return source;
}

// The dialog's look for the maker's fragment; Qt's rich text takes this subset of CSS.
const QString kDocumentHead = QStringLiteral(
    "<html><head><style>"
    "html, body { margin: 0; padding: 0; background-color: transparent; color: #9d9d9d; font-size: 12px; "
    "line-height: 17px; text-align: justify; }"
    "strong { font-weight: normal; color: #f7f7f7; }"
    "a { color: #f7f7f7; }"
    "</style></head><body>");
const QString kDocumentTail = QStringLiteral("</body></html>");
} // namespace

WarningDialog::WarningDialog(QObject* parent) : QObject(parent) {}

WarningDialog* WarningDialog::Instance()
{
    static WarningDialog* instance = new WarningDialog();
    return instance;
}

WarningDialog* WarningDialog::create(QQmlEngine*, QJSEngine*)
{
    WarningDialog* instance = Instance();
    // Without this the QML engine could take ownership and delete an object that the static
    // pointer still refers to.
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}

QString WarningDialog::BuildDocument(const QString& html)
{
    return kDocumentHead + html + kDocumentTail;
}

QString WarningDialog::DialogTitle() const
{
    // Gives an empty string both when no warning is open and when the open one has no content.
    return _warning && _warning->Content ? _warning->Content->Title : QString();
}

QString WarningDialog::HtmlMessage() const
{
    return _warning && _warning->Content ? BuildDocument(_warning->Content->Html) : QString();
}

QString WarningDialog::ConfirmText() const
{
    return _warning && _warning->Content ? _warning->Content->ButtonText : QString();
}

QString WarningDialog::ContactText() const
{
    return _warning && _warning->Content ? _warning->Content->ContactText : QString();
}

QCoro::Task<void> WarningDialog::ShowAsync(Warning warning)
{
    // Closing first emits Closed for the earlier warning, so its caller is not left waiting on the
    // new one.
    if (_warning)
        Close();
    _warning = std::move(warning);
    Q_EMIT CurrentChanged();
    co_await qCoro(this, &WarningDialog::Closed);
}

void WarningDialog::OK_Click()
{
    if (!_warning)
        return;
    // Must come before Close, which destroys the stored warning.
    _warning->SetDisplayed(true);
    Close();
}

void WarningDialog::ContactUs_Click()
{
    Common::UriLauncher::Launch(Model::Notifications::FeedDownloader::WebSiteUrl(QStringLiteral("/vellix/support")));
}

void WarningDialog::Dismiss()
{
    Close();
}

void WarningDialog::OpenLink(const QString& url)
{
    Common::UriLauncher::Launch(QUrl(url));
}

void WarningDialog::Close()
{
    if (!_warning)
        return;
    // Emptied before the signals, so their handlers already see IsOpen as false.
    _warning.reset();
    Q_EMIT CurrentChanged();
    Q_EMIT Closed();
}

void WarningDialog::SetSource(Source source)
{
    CurrentSource() = std::move(source);
}

QCoro::Task<void> WarningDialog::ShowPendingWarnings()
{
    WarningDialog* dialog = Instance();
    if (dialog->_sequenceRunning)
        co_return;
    dialog->_sequenceRunning = true;
    try {
        // The copy lives in the coroutine frame, so a SetSource call during the await cannot
        // destroy the function being run.
        const Source source = CurrentSource();
        QList<Warning> warnings;
        if (source)
            warnings = co_await source();
        else
            warnings = co_await Model::Notifications::WarningsFetcher::GetWarnings();
        for (const Warning& warning : warnings)
            co_await dialog->ShowAsync(warning);
    } catch (const std::exception& error) {
        qCInfo(lcWarnings) << "No warnings shown:" << error.what();
    } catch (...) {
    }
    // Reached after success and after either catch; if it stayed true, later calls would return at
    // once.
    dialog->_sequenceRunning = false;
}

} // namespace Quillbeck::Vellix::App::Controls
