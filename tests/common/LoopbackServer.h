#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for the connector tests: one request per connection,
// answered by a handler on the main thread.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QUrl>

#include <functional>

namespace VellixTest {

struct HttpRequest
{
    QByteArray Method;
    QByteArray Target; // path and query, as sent
    QHash<QByteArray, QByteArray> Headers; // lower-case names
    QByteArray Body;
    QString Path() const;
    QMap<QString, QString> Query() const;
    // An application/x-www-form-urlencoded body, decoded on its own ("+" is a blank).
    QMap<QString, QString> Form() const;
    QByteArray Bearer() const;
};

struct HttpResponse
{
    int Status = 200;
    QByteArray Body;
    QByteArray ContentType = "application/json";
    QList<QPair<QByteArray, QByteArray>> Headers;
    static HttpResponse Json(const QByteArray& body, int status = 200)
    {
        HttpResponse r;
        r.Status = status;
        r.Body = body;
        return r;
    }
};

class LoopbackServer : public QObject
{
public:
    using Handler = std::function<HttpResponse(const HttpRequest&)>;
    explicit LoopbackServer(Handler handler);
    QString Origin() const; // "http://127.0.0.1:<port>"
    QList<HttpRequest> Requests;

private:
    void Serve(QTcpSocket* socket);
    QTcpServer _server;
    Handler _handler;
};

QByteArray FormDecode(const QByteArray& text);

} // namespace VellixTest
