#pragma once
// An HTTP/1.1 server on 127.0.0.1 that streams files (from memory or from disk) the way a
// storage host does: Content-Length, byte ranges ("bytes=N-") with 206 answers, ETag, and
// redirects. A body can be held back after some bytes until Release(), to end a download
// in the middle. Main thread.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>

#include <functional>
#include <memory>

class QTcpSocket;

namespace VellixTest {

struct FileRequest
{
    QByteArray Method;
    QByteArray Target;
    QHash<QByteArray, QByteArray> Headers; // lower-case names
};

class FileServer : public QObject
{
public:
    FileServer();
    ~FileServer() override;
    QString Origin() const; // "http://127.0.0.1:<port>"

    void AddData(const QString& path, QByteArray data);
    void AddFile(const QString& path, const QString& file);
    void AddRedirect(const QString& path, const QString& location, int status = 302);
    // Answers the path with this status and a short body.
    void AddStatus(const QString& path, int status);
    // Stops each body after this many bytes (counted from the start of the file) until Release.
    qint64 StallAt = -1;
    void Release();
    // Closes every connection at once, as a network drop would.
    void DropConnections();
    // Whether ranges are served (otherwise a range request gets the whole file).
    bool ServeRanges = true;
    // Whether answers carry an ETag (a host may give no validator at all).
    bool SendValidators = true;
    QList<FileRequest> Requests;
    // Bytes of bodies sent so far.
    qint64 BytesSent = 0;

private:
    struct Resource;
    struct Connection;
    void Serve(QTcpSocket* socket);
    void Answer(Connection& connection);
    void Pump(Connection& connection);
    QTcpServer _server;
    QHash<QString, std::shared_ptr<Resource>> _resources;
    QList<std::shared_ptr<Connection>> _connections;
};

} // namespace VellixTest
