#include "Common/SingleInstance.h"

#include <QDataStream>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <qcoro/qcorolocalsocket.h>
#include <qcoro/qcoroiodevice.h>
#include <qcoro/qcorotimer.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcInstance, "vellix.instance")

namespace Quillbeck::Vellix::App::Common {

namespace {
constexpr char Magic[] = "VELLIX1";
const QByteArray Ack = QByteArrayLiteral("OK\n");

QByteArray Encode(const QStringList& arguments, const QString& workingDirectory)
{
    QByteArray body;
    QDataStream out(&body, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_4);
    out << QByteArray(Magic) << arguments << workingDirectory;
    QByteArray message;
    QDataStream frame(&message, QIODevice::WriteOnly);
    frame << quint32(body.size());
    message.append(body);
    return message;
}

// Owned by this user and closed to everyone else.
bool IsUserOnlyFolder(const QString& path)
{
    struct stat info {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

} // namespace

SingleInstance::SingleInstance(QString folder, QObject* parent)
    : QObject(parent), _folder(std::move(folder))
{
}

SingleInstance::~SingleInstance()
{
    // The socket goes before the lock: whoever takes the lock next finds it free.
    delete _server.data();
    if (_lockFd >= 0)
        ::close(_lockFd);
}

QString SingleInstance::DefaultFolder()
{
    // Not QStandardPaths::RuntimeLocation: without XDG_RUNTIME_DIR it makes one in /tmp.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (IsUserOnlyFolder(runtime))
        return runtime;
    const QString local = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)
        + QStringLiteral("/instance");
    // Closed to others also when an earlier start made it otherwise (chmod is the owner's).
    if (QDir().mkpath(local))
        ::chmod(QFile::encodeName(local).constData(), 0700);
    if (IsUserOnlyFolder(local))
        return local;
    qCWarning(lcInstance) << "No folder of the user's own to meet other starts in";
    return {};
}

QString SingleInstance::ServerName() const
{
    return _folder + QStringLiteral("/vellix-") + QString::number(::getuid()) + QStringLiteral(".socket");
}

QString SingleInstance::LockFilePath() const
{
    return _folder + QStringLiteral("/vellix-") + QString::number(::getuid()) + QStringLiteral(".lock");
}

QCoro::Task<SingleInstance::Role> SingleInstance::Elect(QStringList arguments, QString workingDirectory,
                                                        int timeoutMs)
{
    if (_folder.isEmpty())
        co_return Role::Unguarded;
    QElapsedTimer elapsed;
    elapsed.start();
    for (;;) {
        if (Listen())
            co_return Role::Primary;
        if (_lockUnavailable)
            co_return Role::Unguarded;
        // Someone holds the lock: it may still be coming up, or have just gone.
        const int left = std::max(100, timeoutMs - int(elapsed.elapsed()));
        if (co_await ForwardToRunning(arguments, workingDirectory, std::min(left, 3000)))
            co_return Role::Forwarded;
        if (elapsed.elapsed() >= timeoutMs)
            co_return Role::Failed;
        co_await QCoro::sleepFor(std::chrono::milliseconds(100));
    }
}

bool SingleInstance::TakeLock()
{
    if (_lockFd >= 0)
        return true;
    // Not inherited by what we start (a browser would hold the lock after we quit); a lock
    // of the kernel's, so a crashed instance leaves nothing to clear. The file is never
    // removed: a start could lock a removed file while another locks its successor.
    const int fd = ::open(QFile::encodeName(LockFilePath()).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW,
                          0600);
    if (fd < 0) {
        qCWarning(lcInstance) << "Cannot open the instance lock:" << qt_error_string(errno);
        _lockUnavailable = true;
        return false;
    }
    _lockUnavailable = false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    _lockFd = fd;
    return true;
}

QCoro::Task<bool> SingleInstance::ForwardToRunning(QStringList arguments, QString workingDirectory, int timeoutMs)
{
    QLocalSocket socket;
    // A local connection is made or refused at once; only a full backlog leaves it pending.
    // (QCoro's connectToServer would wait the whole time-out for a server that is not there.)
    socket.connectToServer(ServerName(), QIODevice::ReadWrite);
    if (socket.state() == QLocalSocket::ConnectingState)
        co_await qCoro(socket).waitForConnected(std::chrono::milliseconds(timeoutMs));
    if (socket.state() != QLocalSocket::ConnectedState)
        co_return false;
    socket.write(Encode(arguments, workingDirectory));
    if (!co_await qCoro(socket).waitForBytesWritten(std::chrono::milliseconds(timeoutMs)))
        co_return false;
    QByteArray reply;
    while (reply.size() < Ack.size()) {
        if (!co_await qCoro(socket).waitForReadyRead(std::chrono::milliseconds(timeoutMs)))
            break;
        reply += socket.readAll();
    }
    socket.disconnectFromServer();
    co_return reply.startsWith(Ack);
}

bool SingleInstance::Listen()
{
    if (IsListening())
        return true;
    if (!TakeLock())
        return false;
    // We hold the lock: a socket there is one a crashed instance left behind.
    QLocalServer::removeServer(ServerName());
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(ServerName())) {
        // Still the running instance (we hold the lock); later starts cannot hand over.
        qCWarning(lcInstance) << "Cannot listen for other starts:" << server->errorString();
        delete server;
        return true;
    }
    connect(server, &QLocalServer::newConnection, this, &SingleInstance::OnNewConnection);
    _server = server;
    return true;
}

bool SingleInstance::IsListening() const
{
    return _server && _server->isListening();
}

void SingleInstance::OnNewConnection()
{
    while (QLocalSocket* socket = _server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { OnReadyRead(socket); });
        // A start that stalls half-way through its message must not hold a connection open.
        QTimer::singleShot(_clientTimeoutMs, socket, [socket] {
            if (socket->property("vellixDone").toBool())
                return;
            qCWarning(lcInstance) << "Dropped another start that did not finish its message";
            socket->abort();
            socket->deleteLater();
        });
        if (socket->bytesAvailable() > 0)
            OnReadyRead(socket);
    }
}

void SingleInstance::OnReadyRead(QLocalSocket* socket)
{
    if (socket->bytesAvailable() < qint64(sizeof(quint32)))
        return;
    QByteArray header = socket->peek(sizeof(quint32));
    QDataStream headerStream(header);
    quint32 size = 0;
    headerStream >> size;
    if (size > MaxMessageBytes) {
        qCWarning(lcInstance) << "Dropped an oversized message from another start";
        socket->abort();
        return;
    }
    if (socket->bytesAvailable() < qint64(sizeof(quint32) + size))
        return;
    socket->read(sizeof(quint32));
    const QByteArray body = socket->read(size);
    QDataStream in(body);
    in.setVersion(QDataStream::Qt_6_4);
    QByteArray magic;
    QStringList arguments;
    QString workingDirectory;
    in >> magic >> arguments >> workingDirectory;
    if (in.status() != QDataStream::Ok || magic != Magic) {
        qCWarning(lcInstance) << "Dropped a malformed message from another start";
        socket->abort();
        return;
    }
    socket->setProperty("vellixDone", true);
    socket->write(Ack);
    socket->flush();
    Q_EMIT ActivationReceived(arguments, workingDirectory);
}

} // namespace Quillbeck::Vellix::App::Common
