/*
 * Checks that DisplayRequest asks the desktop's screen saver over D-Bus without blocking, and that
 * each cookie it receives goes back through UnInhibit. The fake service leaves Inhibit calls
 * unanswered until the test replies, which lets the test choose whether the answer comes before or
 * after the release. The remaining tests cover nested requests without a bus and the factory
 * through which a double can be put in place.
 */
#include "common/TestSupport.h"

#include "Platform/DisplayRequest.h"

#include <QDBusMessage>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace Quillbeck::Vellix::Platform;

namespace {

// The desktop's screen saver, answering Inhibit only when the test says so.
class FakeScreenSaver : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    // Inhibit calls still waiting for a reply, oldest first.
    QList<QDBusMessage> unanswered;
    QList<uint> released;

public Q_SLOTS:
    uint Inhibit(const QString&, const QString&, const QDBusMessage& message)
    {
        // Marks the reply as delayed, so QtDBus does not send the 0 returned below. The kept
        // message is what the real reply is built from later.
        message.setDelayedReply(true);
        unanswered << message;
        return 0;
    }
    void UnInhibit(uint cookie) { released << cookie; }
};

// A private message bus for the test, ended with it.
class PrivateBus
{
public:
    // The address stays empty if dbus-daemon is missing or does not start in time; the test then
    // skips.
    PrivateBus()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
            return;
        _daemon.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address=1"});
        if (!_daemon.waitForStarted(5000) || !_daemon.waitForReadyRead(5000))
            return;
        address = QString::fromUtf8(_daemon.readLine()).trimmed();
    }
    ~PrivateBus()
    {
        // Connections outlive their QDBusConnection objects until closed by name, so these must be
        // the names used in the test.
        QDBusConnection::disconnectFromBus(QStringLiteral("saver-server"));
        QDBusConnection::disconnectFromBus(QStringLiteral("saver-client"));
        _daemon.kill();
        _daemon.waitForFinished(3000);
    }
    QString address;

private:
    QProcess _daemon;
};

} // namespace

// Three rounds share one bus and one saver: released after the answer, released before it, and
// destroyed while held. Each round answers its own Inhibit, so the next one starts with no call
// waiting.
TEST(DisplayRequest, TheScreenSaverIsAskedWithoutWaitingAndEveryCookieIsGivenBack)
{
    PrivateBus bus;
    if (bus.address.isEmpty())
        GTEST_SKIP() << "dbus-daemon is not available";
    QDBusConnection server = QDBusConnection::connectToBus(bus.address, QStringLiteral("saver-server"));
    QDBusConnection client = QDBusConnection::connectToBus(bus.address, QStringLiteral("saver-client"));
    ASSERT_TRUE(server.isConnected() && client.isConnected());
    FakeScreenSaver saver;
    ASSERT_TRUE(server.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));
    ASSERT_TRUE(server.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &saver,
                                      QDBusConnection::ExportAllSlots));
    // Waits for the call first, since Inhibit reaches the fake only while events run. The cookie
    // travels as a uint, the type that Inhibit declares.
    const auto answer = [&](uint cookie) {
        ASSERT_TRUE(VellixTest::SpinUntil([&] { return !saver.unanswered.isEmpty(); }));
        server.send(saver.unanswered.takeFirst().createReply(QVariant::fromValue(cookie)));
    };

    {
        // The service answers in this very thread: a blocking call could never see it.
        DisplayRequest request(client);
        request.RequestActive();
        // Already active although nobody has answered: the state follows the request, not the
        // service.
        EXPECT_TRUE(request.IsActive());
        answer(7);
        // Lets cookie 7 arrive and shows that it is kept for as long as the request is held.
        VellixTest::SpinUntil([] { return false; }, std::chrono::milliseconds(100));
        EXPECT_TRUE(saver.released.isEmpty());
        request.RequestRelease();
        ASSERT_TRUE(VellixTest::SpinUntil([&] { return saver.released == QList<uint>{7}; }));
    }
    {
        // Released before the answer came: the late cookie is given back at once.
        DisplayRequest request(client);
        request.RequestActive();
        // The call must have reached the service before the release, or this round would not test
        // an answer that is still on its way.
        ASSERT_TRUE(VellixTest::SpinUntil([&] { return !saver.unanswered.isEmpty(); }));
        request.RequestRelease();
        answer(8);
        ASSERT_TRUE(VellixTest::SpinUntil([&] { return saver.released.contains(8u); }));
    }
    {
        // Gone while still held.
        auto request = std::make_unique<DisplayRequest>(client);
        request->RequestActive();
        answer(9);
        VellixTest::SpinUntil([] { return false; }, std::chrono::milliseconds(100));
        request.reset();
        ASSERT_TRUE(VellixTest::SpinUntil([&] { return saver.released.contains(9u); }));
    }
    // The exact list shows that no cookie was given back twice.
    EXPECT_EQ(saver.released, (QList<uint>{7, 8, 9}));
}

TEST(DisplayRequest, RequestsNestAndWorkWithoutASessionBus)
{
    // Tests run without a session bus: the request is counted, nothing fails.
    DisplayRequest request;
    EXPECT_FALSE(request.IsActive());
    // Two requests need two releases: the count goes 2, 1, 0, and only the last step ends the
    // active state.
    request.RequestActive();
    request.RequestActive();
    request.RequestRelease();
    EXPECT_TRUE(request.IsActive()) << "one request is still held";
    request.RequestRelease();
    EXPECT_FALSE(request.IsActive());
    request.RequestRelease(); // one too many changes nothing
    EXPECT_FALSE(request.IsActive());
}

TEST(DisplayRequest, TestsCanPutADoubleInPlace)
{
    int made = 0;
    // The factory stays in force for the whole process and this one refers to a local variable, so
    // it has to be cleared before the test ends.
    DisplayRequest::SetFactoryForTesting([&made] {
        ++made;
        return std::make_unique<MemoryDisplayRequest>();
    });
    auto request = DisplayRequest::Create();
    ASSERT_NE(dynamic_cast<MemoryDisplayRequest*>(request.get()), nullptr);
    EXPECT_EQ(made, 1);
    // An empty function brings back the normal kind of request, as the next line confirms.
    DisplayRequest::SetFactoryForTesting({});
    EXPECT_EQ(dynamic_cast<MemoryDisplayRequest*>(DisplayRequest::Create().get()), nullptr);
}

#include "DisplayRequestTest.moc"
