#pragma once
#include "Platform/IToastNotifier.h"

#include <QDBusConnection>
#include <QHash>
#include <QObject>

namespace Quillbeck::Vellix::Platform {

// Toasts through org.freedesktop.Notifications on the session bus. A toast with a launch
// argument gets the default action, so a click on it raises Activated. Without a session
// bus a toast is logged and skipped.
class DBusToastNotifier final : public QObject, public IToastNotifier
{
    Q_OBJECT
public:
    static constexpr int ShortTimeoutMs = 7000;
    static constexpr int LongTimeoutMs = 25000;

    // Over the session bus, or over the bus of `connection` (tests use a private bus).
    explicit DBusToastNotifier(QObject* parent = nullptr);
    DBusToastNotifier(const QDBusConnection& connection, QObject* parent = nullptr);
    ~DBusToastNotifier() override;

    bool Show(const ToastContent& toast) override;

private Q_SLOTS:
    void OnActionInvoked(uint id, const QString& actionKey);
    void OnNotificationClosed(uint id, uint reason);

private:
    QDBusConnection _bus;
    bool _subscribed = false;
    // Toast ids of the notification service to their launch arguments.
    QHash<uint, QString> _launchArguments;
};

} // namespace Quillbeck::Vellix::Platform
