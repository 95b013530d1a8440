#include "Common/SingleInstance.h"

#include <QDataStream>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <qcoro/qcorolocalsocket.h>
#include <qcoro/qcoroiodevice.h>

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
} // namespace

SingleInstance::SingleInstance(QString serverName, QObject* parent)
    : QObject(parent), _serverName(std::move(serverName))
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::DefaultServerName()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder + QStringLiteral("/vellix-") + QString::number(::getuid()) + QStringLiteral(".socket");
}

QCoro::Task<bool> SingleInstance::ForwardToRunning(QStringList arguments, QString workingDirectory, int timeoutMs)
{
    QLocalSocket socket;
    // A local connection is made or refused at once; only a full backlog leaves it pending.
    // (QCoro's connectToServer would wait the whole time-out for a server that is not there.)
    socket.connectToServer(_serverName, QIODevice::ReadWrite);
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
    // Qt replaces an existing socket file when it listens with access options, so ask first
    // whether someone answers there. Nobody answering means a crash left the socket behind.
    {
        QLocalSocket probe;
        probe.connectToServer(_serverName);
        if (probe.waitForConnected(500)) {
            probe.abort();
            return false;
        }
    }
    QLocalServer::removeServer(_serverName);
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(_serverName)) {
        qCWarning(lcInstance) << "Cannot listen for other starts:" << server->errorString();
        delete server;
        return false;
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
    socket->write(Ack);
    socket->flush();
    Q_EMIT ActivationReceived(arguments, workingDirectory);
}

} // namespace Quillbeck::Vellix::App::Common
