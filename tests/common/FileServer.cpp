/*
 * Serves registered paths over loopback HTTP for download tests. The Add methods fill a path
 * table; Serve tracks each accepted socket, Answer parses the request once its header is complete
 * and writes the response head, and Pump streams the body in pieces. Socket signals drive this:
 * readyRead leads to Answer and bytesWritten to Pump, so a body advances as the socket drains.
 * StallAt, ServeRanges and SendValidators are read while answering or pumping, so a test can
 * change them between requests.
 */
#include "FileServer.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTcpSocket>

namespace VellixTest {

struct FileServer::Resource
{
    QByteArray Data;
    QString File;
    QString Location;
    int Status = 200;
    QByteArray ETag;
    // A file's size is read from disk at each call, whereas its ETag is fixed when the path is
    // added.
    qint64 Size() const { return File.isEmpty() ? Data.size() : QFile(File).size(); }
};

struct FileServer::Connection
{
    QTcpSocket* Socket = nullptr;
    QByteArray Buffer;
    // Once set, further bytes from the client just collect in Buffer and start no second answer.
    bool Answered = false;
    // Null until a body is due and again once it is fully queued; Pump does nothing while it is
    // null. Sharing keeps the resource alive if its path is registered again mid-download.
    std::shared_ptr<Resource> Body;
    std::unique_ptr<QFile> File;
    // Position and End are offsets in the whole resource, not in the requested range: "bytes=400-"
    // on 1000 bytes runs from 400 to 1000.
    qint64 Position = 0;
    qint64 End = 0;
};

FileServer::FileServer()
{
    // Port 0 lets the system pick a free port, which Origin() then reports.
    _server.listen(QHostAddress::LocalHost, 0);
    connect(&_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = _server.nextPendingConnection())
            Serve(socket);
    });
}

FileServer::~FileServer()
{
    // The sockets are children of _server, which is destroyed after _connections, so their signals
    // are cut before the members go.
    for (auto& connection : _connections)
        if (connection->Socket)
            connection->Socket->disconnect(this);
}

QString FileServer::Origin() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(_server.serverPort());
}

void FileServer::AddData(const QString& path, QByteArray data)
{
    auto resource = std::make_shared<Resource>();
    // The hash has to be taken before data is moved away on the next line.
    resource->ETag = '"' + QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex() + '"';
    resource->Data = std::move(data);
    _resources.insert(path, resource);
}

void FileServer::AddFile(const QString& path, const QString& file)
{
    auto resource = std::make_shared<Resource>();
    resource->File = file;
    resource->ETag = "\"file-" + QByteArray::number(QFile(file).size()) + '"';
    _resources.insert(path, resource);
}

void FileServer::AddRedirect(const QString& path, const QString& location, int status)
{
    auto resource = std::make_shared<Resource>();
    resource->Location = location;
    resource->Status = status;
    _resources.insert(path, resource);
}

void FileServer::AddStatus(const QString& path, int status)
{
    auto resource = std::make_shared<Resource>();
    resource->Status = status;
    _resources.insert(path, resource);
}

void FileServer::Release()
{
    // A stalled connection whose queue has drained gets no more bytesWritten signals, so lifting
    // the limit is not enough: each one has to be pumped again.
    StallAt = -1;
    for (auto& connection : _connections)
        Pump(*connection);
}

void FileServer::DropConnections()
{
    // The list is taken over first, so the loop runs on a copy that no handler can change.
    auto connections = std::move(_connections);
    _connections.clear();
    for (auto& connection : connections) {
        if (!connection->Socket)
            continue;
        // Without this, abort() would emit disconnected and run the cleanup in Serve as well; here
        // the socket is released by the loop itself.
        connection->Socket->disconnect(this);
        connection->Socket->abort();
        connection->Socket->deleteLater();
    }
}

void FileServer::Serve(QTcpSocket* socket)
{
    auto connection = std::make_shared<Connection>();
    connection->Socket = socket;
    _connections.append(connection);
    // The handlers hold a weak pointer, so _connections decides how long a connection lives;
    // lock() then keeps it alive for the length of one handler.
    std::weak_ptr<Connection> weak = connection;
    connect(socket, &QTcpSocket::readyRead, this, [this, weak] {
        if (auto c = weak.lock()) {
            c->Buffer += c->Socket->readAll();
            if (!c->Answered && c->Buffer.contains("\r\n\r\n"))
                Answer(*c);
        }
    });
    connect(socket, &QTcpSocket::bytesWritten, this, [this, weak] {
        if (auto c = weak.lock())
            Pump(*c);
    });
    connect(socket, &QTcpSocket::disconnected, this, [this, weak] {
        if (auto c = weak.lock()) {
            c->Socket->deleteLater();
            c->Socket = nullptr;
            _connections.removeAll(c);
        }
    });
}

void FileServer::Answer(Connection& connection)
{
    connection.Answered = true;
    // Lines are split at the line feed and trimmed, which removes the carriage return.
    const QList<QByteArray> lines = connection.Buffer.left(connection.Buffer.indexOf("\r\n\r\n")).split('\n');
    FileRequest request;
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.Method = first.value(0);
    request.Target = first.value(1);
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            request.Headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
    }
    // Recorded before the lookup, so requests that end in 404 are listed too.
    Requests.append(request);
    const qsizetype q = request.Target.indexOf('?');
    // The query is cut off before decoding, so an encoded question mark stays in the path:
    // "/a%3Fb?x=1" looks up "/a?b".
    const QString path = QString::fromUtf8(QByteArray::fromPercentEncoding(q < 0 ? request.Target : request.Target.left(q)));
    const auto resource = _resources.value(path);
    QByteArray head;
    if (!resource) {
        head = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        connection.Socket->write(head);
        connection.Socket->disconnectFromHost();
        return;
    }
    // Redirects and bare statuses carry no body. A path added with AddStatus and 200 falls through
    // instead and is sent as an empty resource.
    if (!resource->Location.isEmpty() || resource->Status != 200) {
        head = "HTTP/1.1 " + QByteArray::number(resource->Status) + " Answer\r\nContent-Length: 0\r\nConnection: close\r\n";
        if (!resource->Location.isEmpty())
            head += "Location: " + resource->Location.toUtf8() + "\r\n";
        connection.Socket->write(head + "\r\n");
        connection.Socket->disconnectFromHost();
        return;
    }
    const qint64 size = resource->Size();
    qint64 start = 0;
    const QByteArray range = request.Headers.value("range");
    const QByteArray ifRange = request.Headers.value("if-range");
    // A range with an If-Range header counts only if the tag matches exactly; otherwise the whole
    // resource is sent with 200, so a client cannot join two different contents.
    const bool rangeHolds = ifRange.isEmpty() || ifRange == resource->ETag;
    if (ServeRanges && range.startsWith("bytes=") && range.endsWith('-') && rangeHolds) {
        // Takes the digits between "bytes=" and the final dash: "bytes=400-" has 10 characters, so
        // mid(6, 3) gives 400. For 1000 bytes the answer is then "400-999/1000" with a length of
        // 600. A range with an end, such as "bytes=0-99", does not match and gets the full body.
        start = range.mid(6, range.size() - 7).toLongLong();
        // An empty resource also lands here, even for "bytes=0-".
        if (start >= size) {
            head = "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */" + QByteArray::number(size)
                + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            connection.Socket->write(head);
            connection.Socket->disconnectFromHost();
            return;
        }
        head = "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " + QByteArray::number(start) + '-'
            + QByteArray::number(size - 1) + '/' + QByteArray::number(size) + "\r\n";
    } else {
        head = "HTTP/1.1 200 OK\r\n";
    }
    head += "Content-Length: " + QByteArray::number(size - start) + "\r\n";
    if (SendValidators)
        head += "ETag: " + resource->ETag + "\r\n";
    head += "Accept-Ranges: bytes\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n\r\n";
    connection.Socket->write(head);
    connection.Body = resource;
    connection.Position = start;
    connection.End = size;
    if (!resource->File.isEmpty()) {
        connection.File = std::make_unique<QFile>(resource->File);
        connection.File->open(QIODevice::ReadOnly);
        connection.File->seek(start);
    }
    Pump(connection);
}

void FileServer::Pump(Connection& connection)
{
    if (!connection.Socket || !connection.Body)
        return;
    constexpr qint64 chunk = 256 * 1024;
    // Refills while less than 512 KiB is waiting in the socket, so a large file is not loaded into
    // memory at once; bytesWritten calls back for the rest.
    while (connection.Position < connection.End && connection.Socket->bytesToWrite() < 2 * chunk) {
        qint64 length = std::min(chunk, connection.End - connection.Position);
        // With StallAt at 1000, a body starting at 0 sends 1000 bytes, then length becomes 0 and
        // the connection stays open with its Body kept for Release(). A range that starts past the
        // limit sends just the head.
        if (StallAt >= 0)
            length = std::min(length, StallAt - connection.Position);
        if (length <= 0)
            return;
        QByteArray piece = connection.File ? connection.File->read(length)
                                           : connection.Body->Data.mid(connection.Position, length);
        connection.Socket->write(piece);
        connection.Position += piece.size();
        BytesSent += piece.size();
    }
    if (connection.Position >= connection.End) {
        // Clearing Body makes later bytesWritten signals harmless. disconnectFromHost() still
        // delivers the queued bytes before it closes.
        connection.Body.reset();
        connection.Socket->disconnectFromHost();
    }
}

} // namespace VellixTest
