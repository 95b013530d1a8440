#pragma once
#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

namespace Quillbeck::Vellix::Model::Storage {

class CloudSignal;

struct HttpCall
{
    QByteArray Method = "GET";
    QUrl Url;
    QByteArray Body;
    QByteArray ContentType;
    // Sent as "Authorization: Bearer ..." when not empty.
    QString BearerToken;
};

struct HttpAnswer
{
    int Status = 0;
    QByteArray Body;
    bool IsSuccess() const { return Status >= 200 && Status < 300; }
    bool IsRefused() const { return Status == 401 || Status == 403; }
    // The body as a JSON object; fails with CloudRequestException when it is none.
    QJsonObject Json() const;
};

// The HTTP client of one connector (main thread). Sends over HTTPS only (HTTP to loopback
// for tests), follows redirects itself (the bearer token only within the call's origin, never
// from HTTPS to HTTP, a few hops at most), waits out rate limiting (429 and 503 with Retry-After, a few times, bounded)
// and fails with CloudRequestException when there is no answer at all. Any other status is
// the caller's to judge. CancelAll ends every call in flight with OperationCanceledException.
class CloudHttp
{
public:
    CloudHttp();
    ~CloudHttp();
    CloudHttp(const CloudHttp&) = delete;
    CloudHttp& operator=(const CloudHttp&) = delete;

    QCoro::Task<HttpAnswer> Send(HttpCall call);
    void CancelAll();
    QNetworkAccessManager* Network() const { return _network.get(); }

    // Retries of a rate-limited call, and the longest wait honoured (seconds).
    static constexpr int MaxRateLimitRetries = 3;
    static constexpr int MaxRetryAfterSeconds = 60;
    static constexpr int MaxRedirects = 5;

private:
    QCoro::Task<HttpAnswer> SendOnce(const HttpCall& call, int* retryAfterSeconds, QUrl* location);
    static bool IsRedirect(int status);
    static void FollowRedirect(HttpCall* call, const QUrl& target, int status, int hops);

    std::unique_ptr<QNetworkAccessManager> _network;
    QList<QPointer<QNetworkReply>> _inFlight;
    // Bumped by CancelAll, so a call waiting out a Retry-After knows it was cancelled.
    std::shared_ptr<int> _generation = std::make_shared<int>(0);
    std::shared_ptr<CloudSignal> _cancel;
};

} // namespace Quillbeck::Vellix::Model::Storage
