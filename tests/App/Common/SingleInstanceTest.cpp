#include "Common/SingleInstance.h"
#include "common/TestSupport.h"

#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QUuid>
#include <gtest/gtest.h>

using namespace Quillbeck::Vellix::App::Common;

namespace {

QString UniqueName()
{
    return VellixTest::DataRoot() + QStringLiteral("/instance-") + QUuid::createUuid().toString(QUuid::Id128);
}

TEST(SingleInstance, ASecondStartHandsItsArgumentsToTheFirst)
{
    const QString name = UniqueName();
    SingleInstance first(name);
    ASSERT_TRUE(first.Listen());
    QSignalSpy received(&first, &SingleInstance::ActivationReceived);

    SingleInstance second(name);
    EXPECT_FALSE(second.Listen()); // someone answers there already
    const QStringList arguments{QStringLiteral("book-0f8fad5b-d9cb-469f-a165-70867728950e"),
                                QStringLiteral("vellix.gdrive:/oauth?code=1&state=2")};
    EXPECT_TRUE(VellixTest::Await(second.ForwardToRunning(arguments, QStringLiteral("/home/reader"))));
    ASSERT_EQ(received.count(), 1);
    EXPECT_EQ(received.at(0).at(0).toStringList(), arguments);
    EXPECT_EQ(received.at(0).at(1).toString(), QStringLiteral("/home/reader"));
}

TEST(SingleInstance, NobodyRunning)
{
    SingleInstance lonely(UniqueName());
    // Refused at once, not after the time-out: every start asks first.
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(VellixTest::Await(lonely.ForwardToRunning({QStringLiteral("x")}, QStringLiteral("/"), 30000)));
    EXPECT_LT(timer.elapsed(), 10000);
}

TEST(SingleInstance, TheSocketOfACrashedInstanceIsTakenOver)
{
    const QString name = UniqueName();
    {
        QLocalServer crashed;
        ASSERT_TRUE(crashed.listen(name));
        // Leave the socket file behind as a killed process would.
        crashed.setSocketOptions(QLocalServer::NoOptions);
    }
    SingleInstance fresh(name);
    EXPECT_TRUE(fresh.Listen());
}

TEST(SingleInstance, MalformedAndOversizedMessagesAreDropped)
{
    const QString name = UniqueName();
    SingleInstance first(name);
    ASSERT_TRUE(first.Listen());
    QSignalSpy received(&first, &SingleInstance::ActivationReceived);

    for (const QByteArray& message : {QByteArray("\x00\x00\x00\x04junk", 8), QByteArray("\x7f\xff\xff\xff", 4)}) {
        QLocalSocket socket;
        socket.connectToServer(name);
        ASSERT_TRUE(socket.waitForConnected(1000));
        socket.write(message);
        socket.flush();
        VellixTest::SpinUntil([&] { return socket.state() != QLocalSocket::ConnectedState; },
                              std::chrono::milliseconds(500));
    }
    EXPECT_EQ(received.count(), 0);
}

} // namespace
