/*
 * Hands each HTTP request that arrives on a loopback port to a test's handler and sends back what
 * it returns. Serve gathers bytes until header and body are complete, records the request in
 * Requests, calls the handler and closes the connection after the answer. The HttpRequest methods
 * decode the target, body and authorization header on demand, with Pairs and FormDecode doing the
 * work for both query and form.
 */
#include "LoopbackServer.h"

#include <QTcpSocket>
#include <QUrlQuery>

namespace VellixTest {

namespace {
const char* Reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 409: return "Conflict";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// Splits before decoding, so encoded separators stay inside their value: "a=1&b&&c=x%3Dy" gives
// a="1", b="" and c="x=y". When a key is repeated, the last value wins.
QMap<QString, QString> Pairs(const QByteArray& text)
{
    QMap<QString, QString> values;
    for (const QByteArray& piece : text.split('&')) {
        if (piece.isEmpty())
            continue;
        const qsizetype eq = piece.indexOf('=');
        const QByteArray key = eq < 0 ? piece : piece.left(eq);
        const QByteArray value = eq < 0 ? QByteArray() : piece.mid(eq + 1);
        values.insert(QString::fromUtf8(FormDecode(key)), QString::fromUtf8(FormDecode(value)));
    }
    return values;
}
} // namespace

QByteArray FormDecode(const QByteArray& text)
{
    QByteArray copy = text;
    // Plus signs have to go first: "a+b%2Bc" becomes "a b+c", while decoding first would turn the
    // encoded plus into a blank too.
    copy.replace('+', ' ');
    return QByteArray::fromPercentEncoding(copy);
}

QString HttpRequest::Path() const
{
    const qsizetype q = Target.indexOf('?');
    // The query is cut before decoding, so an encoded question mark remains part of the path.
    return QString::fromUtf8(QByteArray::fromPercentEncoding(q < 0 ? Target : Target.left(q)));
}

QMap<QString, QString> HttpRequest::Query() const
{
    const qsizetype q = Target.indexOf('?');
    return q < 0 ? QMap<QString, QString>() : Pairs(Target.mid(q + 1));
}

QMap<QString, QString> HttpRequest::Form() const
{
    return Pairs(Body);
}

QByteArray HttpRequest::Bearer() const
{
    const QByteArray header = Headers.value("authorization");
    // The match is case-sensitive; a missing header or another scheme gives an empty array.
    return header.startsWith("Bearer ") ? header.mid(7) : QByteArray();
}

LoopbackServer::LoopbackServer(Handler handler) : _handler(std::move(handler))
{
    _server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = _server.nextPendingConnection())
            Serve(socket);
    });
}

QString LoopbackServer::Origin() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(_server.serverPort());
}

void LoopbackServer::Serve(QTcpSocket* socket)
{
    // Shared with the readyRead handler, since a request may arrive in several pieces and must
    // outlast this call.
    auto buffer = std::make_shared<QByteArray>();
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
        buffer->append(socket->readAll());
        const qsizetype end = buffer->indexOf("\r\n\r\n");
        if (end < 0)
            return;
        HttpRequest request;
        const QList<QByteArray> lines = buffer->left(end).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.Method = first.value(0);
        request.Target = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.Headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        }
        // Without a Content-Length header the body counts as empty and the request is complete at
        // the blank line.
        const qsizetype length = request.Headers.value("content-length", "0").toLongLong();
        // The 4 is the blank line's "\r\n\r\n": with the header ending at 120 and a length of 30,
        // the handler waits for 154 bytes.
        if (buffer->size() < end + 4 + length)
            return;
        request.Body = buffer->mid(end + 4, length);
        // Emptied so that a later readyRead does not find and answer the same request again.
        buffer->clear();
        // Recorded before the handler runs, so the handler already sees this request in the list.
        Requests.append(request);
        if (qEnvironmentVariableIsSet("LOOPBACK_TRACE"))
            qInfo("%s %s [%s] %s", request.Method.constData(), request.Target.constData(),
                  request.Headers.value("authorization").constData(), request.Body.left(200).constData());
        const HttpResponse response = _handler(request);
        QByteArray out = "HTTP/1.1 " + QByteArray::number(response.Status) + ' ' + Reason(response.Status) + "\r\n";
        out += "Content-Type: " + response.ContentType + "\r\n";
        out += "Content-Length: " + QByteArray::number(response.Body.size()) + "\r\n";
        out += "Connection: close\r\n";
        // The handler's headers are added after the fixed ones and do not replace them.
        for (const auto& [name, value] : response.Headers)
            out += name + ": " + value + "\r\n";
        out += "\r\n" + response.Body;
        socket->write(out);
        socket->disconnectFromHost();
    });
}

} // namespace VellixTest
