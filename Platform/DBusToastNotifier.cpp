/*
 * Sends notifications as asynchronous D-Bus calls and turns the service's signals back into
 * activations. Show sends the call, and the reply supplies the id under which the launch argument
 * is kept. A later click signal with that id takes the argument out and raises Activated, while a
 * close signal just drops it.
 */
#include "Platform/DBusToastNotifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QLoggingCategory>
#include <QPointer>
#include <QVariantMap>

Q_LOGGING_CATEGORY(lcToast, "vellix.platform.toast")

namespace Quillbeck::Vellix::Platform {

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kDefaultAction = QStringLiteral("default");
} // namespace

DBusToastNotifier::DBusToastNotifier(QObject* parent) : DBusToastNotifier(QDBusConnection::sessionBus(), parent) {}

DBusToastNotifier::DBusToastNotifier(const QDBusConnection& connection, QObject* parent)
    : QObject(parent), _bus(connection)
{
}

DBusToastNotifier::~DBusToastNotifier() = default;

bool DBusToastNotifier::Show(const ToastContent& toast)
{
    QDBusConnection& bus = _bus;
    if (!bus.isConnected()) {
        qCInfo(lcToast) << "No session bus; the notification is not shown:" << toast.Text;
        return false;
    }
    // Subscribed once, before the first Notify call goes out, so that no signal about the first
    // toast is missed.
    if (!_subscribed) {
        bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                    SLOT(OnActionInvoked(uint, QString)));
        bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                    SLOT(OnNotificationClosed(uint, uint)));
        _subscribed = true;
    }
    QStringList actions;
    // Actions travel as pairs of key and label. The label stays empty because the default action
    // is the click on the toast itself.
    if (!toast.LaunchArgument.isEmpty())
        actions << kDefaultAction << QString();
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("vellix"));
    // The notification services show pictures of local files only.
    if (toast.ImageUri.isLocalFile())
        hints.insert(QStringLiteral("image-path"), toast.ImageUri.toLocalFile());
    const int timeout = toast.ToastDuration == ToastContent::Duration::Long ? LongTimeoutMs : ShortTimeoutMs;

    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    // Order and types must match the D-Bus signature of Notify. The uint(0) asks for a new
    // notification instead of replacing one, and a plain 0 would be sent as a signed integer.
    call << QStringLiteral("Vellix") << uint(0) << QStringLiteral("vellix") << QStringLiteral("Vellix") << toast.Text
         << actions << hints << timeout;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    QPointer<DBusToastNotifier> self(this);
    const QString argument = toast.LaunchArgument;
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [self, argument](QDBusPendingCallWatcher* w) {
        const QDBusPendingReply<uint> reply = *w;
        // The watcher is still emitting its signal here, so it must not be deleted directly.
        w->deleteLater();
        if (reply.isError()) {
            qCWarning(lcToast) << "The notification service refused a notification:" << reply.error().message();
            return;
        }
        if (self && !argument.isEmpty())
            self->_launchArguments.insert(reply.value(), argument);
    });
    // True means the call was sent; a refusal by the service arrives later and is only logged.
    return true;
}

void DBusToastNotifier::OnActionInvoked(uint id, const QString& actionKey)
{
    // The service's signals can concern toasts of other programs, so an id not stored here is
    // ignored.
    const auto it = _launchArguments.constFind(id);
    if (it == _launchArguments.constEnd() || actionKey != kDefaultAction)
        return;
    // Copied before the removal, which invalidates the iterator. Removing before raising means a
    // second signal for the same id raises nothing.
    const QString argument = *it;
    _launchArguments.remove(id);
    Activated.Raise(argument);
}

void DBusToastNotifier::OnNotificationClosed(uint id, uint)
{
    _launchArguments.remove(id);
}

} // namespace Quillbeck::Vellix::Platform
