/*
 * Drives real SingleInstance objects, several in one process, through the election that decides
 * which start runs and which hands its arguments over. Each test gives its instances one folder,
 * from which both the lock file and the local socket are named, so instances sharing a folder
 * compete and tests with different folders do not meet. ForeignLock stands in for another process
 * by holding that lock file, and ScopedEnv changes the environment for the folder test. Signal
 * spies are attached before a message is sent, because a spy counts only what is emitted after it
 * exists.
 */
#include "Common/SingleInstance.h"
#include "common/TestSupport.h"

#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QFileInfo>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QUuid>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Quillbeck::Vellix::App::Common;

namespace {

// A folder of the user's own, as the runtime folder is.
QString UniqueFolder()
{
    // Id128 writes the UUID as 32 hex digits without braces or hyphens. A fresh one per call keeps
    // a lock or socket left by an earlier run out of the way.
    const QString folder = VellixTest::DataRoot() + QStringLiteral("/instance-") + QUuid::createUuid().toString(QUuid::Id128);
    QDir().mkpath(folder);
    // mkpath leaves the mode to the umask, so it is narrowed to 0700 here. The last case of the
    // meeting folder test needs this: DefaultFolder accepts this folder but turns down one with
    // mode 01777.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return folder;
}

// Another start's hold of the lock, as a process that has just won the election and not
// yet listened would have it.
class ForeignLock
{
public:
    // O_CREAT lets the lock be taken before any instance has made the file. A flock belongs to the
    // open file description, so this hold conflicts with another open of the same file even within
    // this process.
    explicit ForeignLock(const QString& path)
        : _fd(::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600))
    {
        EXPECT_GE(_fd, 0);
        // With LOCK_NB a lock that is already held fails the expectation instead of blocking the
        // test run.
        EXPECT_EQ(::flock(_fd, LOCK_EX | LOCK_NB), 0);
    }
    // Closing the only descriptor releases the flock; the file itself stays on disk.
    ~ForeignLock() { ::close(_fd); }
    // A copy would close the same descriptor twice.
    ForeignLock(const ForeignLock&) = delete;
    ForeignLock& operator=(const ForeignLock&) = delete;

private:
    int _fd;
};

// Sets or removes one environment variable for a scope and puts the earlier state back at its end.
class ScopedEnv
{
public:
    // The members are initialised in their declared order and before the body runs, so _had and
    // _old hold the state from before the change.
    ScopedEnv(const char* name, const QByteArray& value) : _name(name), _had(qEnvironmentVariableIsSet(name)), _old(qgetenv(name))
    {
        // Null and empty differ here: a null QByteArray removes the variable, an empty one sets it
        // to an empty value.
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~ScopedEnv()
    {
        // _old alone cannot tell an unset variable from an empty one, hence the separate flag.
        if (_had)
            qputenv(_name, _old);
        else
            qunsetenv(_name);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the callers pass string
    // literals.
    const char* _name;
    bool _had;
    QByteArray _old;
};

TEST(SingleInstance, ASecondStartHandsItsArgumentsToTheFirst)
{
    const QString name = UniqueFolder();
    SingleInstance first(name);
    ASSERT_TRUE(first.Listen());
    QSignalSpy received(&first, &SingleInstance::ActivationReceived);

    SingleInstance second(name);
    EXPECT_FALSE(second.Listen()); // someone answers there already
    const QStringList arguments{QStringLiteral("book-0f8fad5b-d9cb-469f-a165-70867728950e"),
                                QStringLiteral("vellix.gdrive:/oauth?code=1&state=2")};
    EXPECT_TRUE(VellixTest::Await(second.ForwardToRunning(arguments, QStringLiteral("/home/reader"))));
    // An assertion, because at(0) below needs a recorded signal.
    ASSERT_EQ(received.count(), 1);
    EXPECT_EQ(received.at(0).at(0).toStringList(), arguments);
    EXPECT_EQ(received.at(0).at(1).toString(), QStringLiteral("/home/reader"));
}

TEST(SingleInstance, NobodyRunning)
{
    SingleInstance lonely(UniqueFolder());
    // Refused at once, not after the time-out: every start asks first.
    QElapsedTimer timer;
    timer.start();
    // The 30 second limit is far above the 10 second bound checked next, so a call that merely
    // waited for its time-out would fail the test.
    EXPECT_FALSE(VellixTest::Await(lonely.ForwardToRunning({QStringLiteral("x")}, QStringLiteral("/"), 30000)));
    EXPECT_LT(timer.elapsed(), 10000);
}

TEST(SingleInstance, TheSocketOfACrashedInstanceIsTakenOver)
{
    const QString name = UniqueFolder();
    {
        QLocalServer crashed;
        // The temporary instance is only asked for its name, so a plain server listens exactly
        // where an instance of this folder would.
        ASSERT_TRUE(crashed.listen(SingleInstance(name).ServerName()));
        // Leave the socket file behind as a killed process would.
        crashed.setSocketOptions(QLocalServer::NoOptions);
    }
    SingleInstance fresh(name);
    EXPECT_TRUE(fresh.Listen());
}

TEST(SingleInstance, MalformedAndOversizedMessagesAreDropped)
{
    const QString name = UniqueFolder();
    SingleInstance first(name);
    ASSERT_TRUE(first.Listen());
    QSignalSpy received(&first, &SingleInstance::ActivationReceived);

    // The lengths are passed because the first literal starts with zero bytes, at which a plain
    // conversion would stop. The first message announces 4 bytes and delivers them, but "junk" is
    // no valid content; the second announces 0x7fffffff bytes, 2147483647, and sends none.
    for (const QByteArray& message : {QByteArray("\x00\x00\x00\x04junk", 8), QByteArray("\x7f\xff\xff\xff", 4)}) {
        QLocalSocket socket;
        socket.connectToServer(first.ServerName());
        ASSERT_TRUE(socket.waitForConnected(1000));
        socket.write(message);
        socket.flush();
        // The result is ignored: this gives the server up to 500 ms to read before the socket is
        // destroyed, and the count after the loop decides.
        VellixTest::SpinUntil([&] { return socket.state() != QLocalSocket::ConnectedState; },
                              std::chrono::milliseconds(500));
    }
    EXPECT_EQ(received.count(), 0);
}

TEST(SingleInstance, TheHolderOfTheLockIsTheRunningInstance)
{
    const QString folder = UniqueFolder();
    SingleInstance first(folder);
    QSignalSpy received(&first, &SingleInstance::ActivationReceived);
    EXPECT_EQ(VellixTest::Await(first.Elect({}, QStringLiteral("/"))), SingleInstance::Role::Primary);
    EXPECT_TRUE(first.HoldsLock());
    EXPECT_TRUE(first.IsListening());

    SingleInstance second(folder);
    EXPECT_EQ(VellixTest::Await(second.Elect({QStringLiteral("Comic.cbz")}, QStringLiteral("/home/reader"))),
              SingleInstance::Role::Forwarded);
    EXPECT_FALSE(second.HoldsLock());
    ASSERT_EQ(received.count(), 1);
    EXPECT_EQ(received.at(0).at(0).toStringList(), QStringList{QStringLiteral("Comic.cbz")});
}

TEST(SingleInstance, AStartDuringTheElectionOfAnotherNeverBecomesASecondInstance)
{
    // The other start holds the lock and has not listened yet (nor will it, here): no
    // socket answers, and still this start must neither listen nor run.
    const QString folder = UniqueFolder();
    SingleInstance probe(folder);
    // The probe serves only to name the lock file; the hold lasts to the end of the test.
    ForeignLock other(probe.LockFilePath());
    SingleInstance late(folder);
    EXPECT_FALSE(late.Listen());
    EXPECT_FALSE(late.IsListening());
    // With the lock taken and no socket answering, the election can neither win nor forward, so it
    // ends as Failed once its 300 ms are over.
    EXPECT_EQ(VellixTest::Await(late.Elect({}, QStringLiteral("/"), 300)), SingleInstance::Role::Failed);
    EXPECT_FALSE(QFileInfo::exists(late.ServerName()));
}

TEST(SingleInstance, TheElectionWaitsForTheWinnerToListen)
{
    const QString folder = UniqueFolder();
    SingleInstance winner(folder);
    auto lock = std::make_unique<ForeignLock>(winner.LockFilePath());
    SingleInstance late(folder);
    QSignalSpy received(&winner, &SingleInstance::ActivationReceived);
    // Kept without awaiting it yet, so that the timer can be set up while the election is pending.
    auto election = late.Elect({QStringLiteral("x")}, QStringLiteral("/"), 10000);
    // The winner (which held the lock all along) comes up a moment later.
    QTimer::singleShot(200, [&] {
        // The lock must go first: Listen fails while another holder has it, as the test before
        // this one shows.
        lock.reset();
        EXPECT_TRUE(winner.Listen());
    });
    EXPECT_EQ(VellixTest::Await(std::move(election)), SingleInstance::Role::Forwarded);
    EXPECT_EQ(received.count(), 1);
}

TEST(SingleInstance, TheMeetingFolderIsTheUsersOwnAndNeverAShared)
{
    QTemporaryDir scratch;
    const QString local = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)
        + QStringLiteral("/instance");
    {
        // No runtime folder: not Qt's fallback in the temporary folder.
        ScopedEnv runtime("XDG_RUNTIME_DIR", QByteArray());
        EXPECT_EQ(SingleInstance::DefaultFolder(), local);
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(local).constData(), &info), 0);
        // The mask drops the file type bits that st_mode also carries, leaving the permissions to
        // compare.
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        EXPECT_FALSE(SingleInstance().ServerName().startsWith(QDir::tempPath() + QStringLiteral("/runtime-")));
    }
    {
        // A runtime folder that others may enter is not used either.
        const QString shared = scratch.path() + QStringLiteral("/shared");
        QDir().mkpath(shared);
        ::chmod(QFile::encodeName(shared).constData(), 01777);
        ScopedEnv runtime("XDG_RUNTIME_DIR", QFile::encodeName(shared));
        EXPECT_EQ(SingleInstance::DefaultFolder(), local);
    }
    {
        const QString own = UniqueFolder();
        ScopedEnv runtime("XDG_RUNTIME_DIR", QFile::encodeName(own));
        EXPECT_EQ(SingleInstance::DefaultFolder(), own);
    }
}

TEST(SingleInstance, AStartThatStallsHalfWayIsDropped)
{
    const QString folder = UniqueFolder();
    SingleInstance first(folder);
    // Shortened so that the drop falls within the wait below.
    first.SetClientTimeoutMs(200);
    ASSERT_TRUE(first.Listen());
    QSignalSpy received(&first, &SingleInstance::ActivationReceived);

    QLocalSocket stalled;
    stalled.connectToServer(first.ServerName());
    ASSERT_TRUE(stalled.waitForConnected(1000));
    // A header that announces 100 bytes, and only ten of them.
    stalled.write(QByteArray("\x00\x00\x00\x64", 4) + QByteArray(10, 'x'));
    stalled.flush();
    EXPECT_TRUE(VellixTest::SpinUntil([&] { return stalled.state() != QLocalSocket::ConnectedState; }));
    EXPECT_EQ(received.count(), 0);

    // The instance still takes a start that finishes its message.
    SingleInstance second(folder);
    EXPECT_TRUE(VellixTest::Await(second.ForwardToRunning({QStringLiteral("y")}, QStringLiteral("/"))));
    EXPECT_EQ(received.count(), 1);
}

} // namespace
