/*
 * Runs DBusToastNotifier against a real message bus with a fake notification service in the same
 * process. PrivateBus starts a dbus-daemon, and the test opens two connections to it: one owns the
 * service's name, the other goes to the notifier. Show leads to a Notify call that the fake
 * records; the test then sends ActionInvoked signals itself and watches what Activated reports.
 * Both ends live in one thread, so messages are handled only while the test lets events run.
 */
#include "common/TestSupport.h"

#include "Platform/DBusToastNotifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QStandardPaths>
#include <QVariantMap>
#include <gtest/gtest.h>

using Quillbeck::Vellix::Platform::DBusToastNotifier;
using Quillbeck::Vellix::Platform::ToastContent;

namespace {

// The desktop's notification service as the notifier sees it: records each Notify.
class FakeNotificationServer : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Call
    {
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int timeout = 0;
    };
    QList<Call> calls;

public Q_SLOTS:
    // QtDBus finds this slot by name and parameter types, so both must match what the notifier
    // sends. The unnamed parameters are not recorded.
    uint Notify(const QString&, uint, const QString&, const QString& summary, const QString& body,
                const QStringList& actions, const QVariantMap& hints, int timeout)
    {
        calls.append({summary, body, actions, hints, timeout});
        // Ids start at 41, not 1: the first toast gets 41 and the second 42. The clicks in the
        // test below rely on these numbers.
        return uint(calls.size()) + 40;
    }
};

// A private message bus for the test, ended with it.
class PrivateBus
{
public:
    // On any failure the address stays empty, and the test takes that as its sign to skip.
    PrivateBus()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
            return;
        // Without forking, the daemon stays this QProcess's child and can be ended by the
        // destructor. It prints its address on standard output, where readLine picks it up.
        _daemon.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address=1"});
        if (!_daemon.waitForStarted(5000) || !_daemon.waitForReadyRead(5000))
            return;
        address = QString::fromUtf8(_daemon.readLine()).trimmed();
    }
    ~PrivateBus()
    {
        // QtDBus keeps named connections until they are disconnected by name, so these names must
        // match those the test opens. They are closed before the daemon goes away.
        QDBusConnection::disconnectFromBus(QStringLiteral("toast-server"));
        QDBusConnection::disconnectFromBus(QStringLiteral("toast-client"));
        _daemon.kill();
        _daemon.waitForFinished(3000);
    }
    QString address;

private:
    QProcess _daemon;
};

TEST(DBusToastNotifier, WithoutABusTheToastIsSkipped)
{
    const QDBusConnection none = QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/vellix-bus"),
                                                               QStringLiteral("toast-none"));
    ASSERT_FALSE(none.isConnected());
    DBusToastNotifier notifier(none);
    // Without a connection Show reports false instead of failing the caller.
    EXPECT_FALSE(notifier.Show({QStringLiteral("hello"), {}, ToastContent::Duration::Long, {}}));
    QDBusConnection::disconnectFromBus(QStringLiteral("toast-none"));
}

TEST(DBusToastNotifier, NotifiesWithTheDefaultActionAndReportsTheClick)
{
    PrivateBus bus;
    if (bus.address.isEmpty())
        GTEST_SKIP() << "dbus-daemon is not available";
    QDBusConnection server = QDBusConnection::connectToBus(bus.address, QStringLiteral("toast-server"));
    QDBusConnection client = QDBusConnection::connectToBus(bus.address, QStringLiteral("toast-client"));
    ASSERT_TRUE(server.isConnected() && client.isConnected());
    FakeNotificationServer fake;
    ASSERT_TRUE(server.registerService(QStringLiteral("org.freedesktop.Notifications")));
    ASSERT_TRUE(server.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &fake,
                                      QDBusConnection::ExportAllSlots));

    DBusToastNotifier notifier(client);
    QStringList activated;
    notifier.Activated.Add([&activated](QString argument) { activated << argument; });

    // The two toasts differ in every optional part: the first has a remote picture, the long
    // duration and an argument, the second a local picture, the short duration and no argument.
    ASSERT_TRUE(notifier.Show({QStringLiteral("Try the new reader"), QUrl(QStringLiteral("https://cdn.example.org/a.png")),
                               ToastContent::Duration::Long, QStringLiteral("openUrl:https://example.org/news")}));
    ASSERT_TRUE(notifier.Show({QStringLiteral("Plain"), QUrl::fromLocalFile(QStringLiteral("/tmp/banner.png")),
                               ToastContent::Duration::Short, {}}));
    // Show has returned true before the fake saw anything; the calls arrive only while events run
    // here.
    ASSERT_TRUE(VellixTest::SpinUntil([&fake] { return fake.calls.size() == 2; }));
    EXPECT_EQ(fake.calls[0].summary, "Vellix");
    EXPECT_EQ(fake.calls[0].body, "Try the new reader");
    // D-Bus lists actions as pairs of key and label. The key "default" means a click on the toast
    // itself, so its label can be empty. The second toast has no argument and therefore offers no
    // action.
    EXPECT_EQ(fake.calls[0].actions, QStringList({"default", ""}));
    EXPECT_EQ(fake.calls[0].timeout, DBusToastNotifier::LongTimeoutMs);
    EXPECT_EQ(fake.calls[0].hints.value("desktop-entry").toString(), "vellix");
    EXPECT_FALSE(fake.calls[0].hints.contains("image-path")) << "remote pictures are not handed over";
    EXPECT_TRUE(fake.calls[1].actions.isEmpty());
    EXPECT_EQ(fake.calls[1].timeout, DBusToastNotifier::ShortTimeoutMs);
    // The hint holds a plain path, not the file URL that was passed in.
    EXPECT_EQ(fake.calls[1].hints.value("image-path").toString(), "/tmp/banner.png");

    // Let the reply with the id arrive, then click: another id and another action are ignored.
    VellixTest::SpinUntil([] { return false; }, std::chrono::milliseconds(200));
    // Speaks for the service: the signal goes out on the connection that owns the notification
    // name.
    auto signal = [&server](uint id, const QString& action) {
        QDBusMessage message = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                          QStringLiteral("org.freedesktop.Notifications"),
                                                          QStringLiteral("ActionInvoked"));
        message << id << action;
        server.send(message);
    };
    // 42 is the second toast, which has no argument; the next signal names the first toast but an
    // action it never offered. Only the third fits both id and action.
    signal(42, QStringLiteral("default"));
    signal(41, QStringLiteral("other"));
    signal(41, QStringLiteral("default"));
    ASSERT_TRUE(VellixTest::SpinUntil([&activated] { return !activated.isEmpty(); }));
    // Time for a surplus activation to show up, so that the comparison proves there was exactly
    // one.
    VellixTest::SpinUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(activated, QStringList{"openUrl:https://example.org/news"});
}

} // namespace

#include "DBusToastNotifierTest.moc"
