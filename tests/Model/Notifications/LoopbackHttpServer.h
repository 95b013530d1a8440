/*
 * Serves fixed answers over loopback. A new connection is handed to Serve, which collects the
 * request, counts its path, looks up the answer and closes the connection. It works through Qt
 * signals, so it answers while the event loop of its thread runs, such as during an Await in a
 * test.
 */
#pragma once
#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

namespace VellixTest {

// A tiny HTTP/1.1 server on 127.0.0.1 for the feeds and the change log: each path answers
// a fixed status and body; other paths answer 404. Requests are counted per path.
class LoopbackHttpServer
{
public:
    struct Answer
    {
        int status = 200;
        QByteArray body;
    };

    LoopbackHttpServer()
    {
        // Port 0 lets the system pick a free port; Host() reads the chosen one back.
        _server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&_server, &QTcpServer::newConnection, &_server, [this] {
            // One signal can stand for several waiting connections, so the queue is emptied.
            while (QTcpSocket* socket = _server.nextPendingConnection())
                Serve(socket);
        });
    }

    QString Host() const { return QStringLiteral("http://127.0.0.1:%1").arg(_server.serverPort()); }
    void Set(const QString& path, QByteArray body, int status = 200) { _answers.insert(path, {status, std::move(body)}); }
    // A path that was not requested gives 0 and is not added to the table.
    int Requests(const QString& path) const { return _requests.value(path); }

    // An address where nothing listens.
    static QString UnreachableHost()
    {
        // Listens briefly to learn a free port and then gives it up, so a connection to it finds
        // no listener.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        const quint16 port = probe.serverPort();
        probe.close();
        return QStringLiteral("http://127.0.0.1:%1").arg(port);
    }

private:
    void Serve(QTcpSocket* socket)
    {
        // A request may arrive in pieces. The buffer is shared with the handler so that it
        // survives between calls and goes away with the connection.
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            // The blank line ends the headers; until it arrives there is nothing to answer.
            if (!buffer->contains("\r\n\r\n"))
                return;
            // "GET /feed HTTP/1.1" splits into three parts, and the path is the one at index 1.
            const QList<QByteArray> requestLine = buffer->left(buffer->indexOf("\r\n")).split(' ');
            const QString path = requestLine.size() > 1 ? QString::fromUtf8(requestLine.at(1)) : QString();
            // Counted before the lookup, so requests answered with 404 count too.
            _requests[path] += 1;
            const Answer answer = _answers.value(path, Answer{404, QByteArray("not found")});
            QByteArray response = "HTTP/1.1 " + QByteArray::number(answer.status) + " X\r\n";
            response += "Content-Type: application/json\r\nConnection: close\r\nContent-Length: "
                + QByteArray::number(answer.body.size()) + "\r\n\r\n" + answer.body;
            socket->write(response);
            // Qt sends the bytes still waiting before it closes; the disconnected signal then
            // deletes the socket.
            socket->disconnectFromHost();
        });
    }

    QTcpServer _server;
    QHash<QString, Answer> _answers;
    QHash<QString, int> _requests;
};

} // namespace VellixTest
