/*
 * Sends HTTP calls for a connector as coroutines and returns the final answer. Send is the loop
 * around SendOnce: each pass makes one request, after which Send follows a redirect, waits out a
 * rate limit or returns. CancelAll reaches a call in either state: it aborts replies in flight and
 * wakes calls that are waiting, and the raised generation tells both that they were cancelled.
 * Send keeps its own copies of the shared generation and signal, so it can still read them after a
 * wait during which the client was destroyed.
 */
#include "Model/Storage/Cloud/CloudHttp.h"

#include "Framework/Utils/Exceptions.h"
#include "Model/Storage/Cloud/CloudSignal.h"
#include "Model/Storage/Cloud/CloudEndpoints.h"
#include "Model/Storage/Cloud/CloudErrors.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorosignal.h>

#include <chrono>

#include <algorithm>
#include <string>

namespace Quillbeck::Vellix::Model::Storage {

using Framework::Utils::OperationCanceledException;

namespace {

// Deletes through the event loop, because the coroutine that owns the reply can be resumed from
// the reply's own finished signal, where deleting it directly is not allowed.
struct ReplyDeleter
{
    void operator()(QNetworkReply* reply) const
    {
        if (reply)
            reply->deleteLater();
    }
};

// Seconds to wait before a rate-limited call is sent again: Retry-After in seconds (an
// HTTP date is rare from these services and counts as one second).
int RetryAfter(const QNetworkReply& reply)
{
    bool ok = false;
    const int seconds = reply.rawHeader("Retry-After").trimmed().toInt(&ok);
    // "120" gives 60 and "-5" gives 0. The result is never negative, which leaves -1 free in Send
    // to mean that there was no header.
    return std::clamp(ok ? seconds : 1, 0, CloudHttp::MaxRetryAfterSeconds);
}

} // namespace

QJsonObject HttpAnswer::Json() const
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(Body, &error);
    // A valid JSON array is refused too, and so is an empty body; the exception carries the HTTP
    // status of the answer.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw CloudRequestException("The cloud drive answered with a body that is not a JSON object.", Status);
    return document.object();
}

CloudHttp::CloudHttp() : _network(std::make_unique<QNetworkAccessManager>()), _cancel(std::make_shared<CloudSignal>())
{
    // Redirects are followed here, so that the token stays with the origin it was made for.
    _network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

CloudHttp::~CloudHttp()
{
    CancelAll();
}

void CloudHttp::CancelAll()
{
    // Raised before the signal and the aborts, so that a call resumed by either already sees the
    // new value.
    ++*_generation;
    _cancel->Raise();
    // The list is taken out first: an abort can resume SendOnce, which removes entries from
    // _inFlight while this loop runs.
    const auto replies = std::exchange(_inFlight, {});
    for (const auto& reply : replies)
        if (reply)
            reply->abort();
}

QCoro::Task<HttpAnswer> CloudHttp::Send(HttpCall call)
{
    if (!CloudEndpoints::IsAllowed(call.Url))
        throw CloudRequestException("Refusing to send a cloud request over an insecure connection.");
    const std::shared_ptr<int> generation = _generation;
    const std::shared_ptr<CloudSignal> cancel = _cancel;
    const int started = *generation;
    int redirects = 0;
    // Attempts 0 to 3 allow one send and three retries; if the last is still limited, the caller
    // gets that 429 or 503 as the answer.
    for (int attempt = 0;; ++attempt) {
        int retryAfter = -1;
        QUrl location;
        HttpAnswer answer = co_await SendOnce(call, &retryAfter, &location);
        if (*generation != started)
            throw OperationCanceledException();
        // A redirect status without a Location is not followed and goes back to the caller like
        // any other answer.
        if (IsRedirect(answer.Status) && !location.isEmpty()) {
            FollowRedirect(&call, call.Url.resolved(location), answer.Status, ++redirects);
            // Offsets the loop's increment, so redirects do not use up retries. The redirect count
            // is not reset by a retry, so its limit holds for the whole call.
            --attempt;
            continue;
        }
        // A 503 counts as rate limiting only if it came with Retry-After; otherwise it is returned
        // at once.
        const bool limited = answer.Status == 429 || (answer.Status == 503 && retryAfter >= 0);
        if (!limited || attempt >= MaxRateLimitRetries)
            co_return answer;
        // Waits the time out, unless the calls are cancelled meanwhile.
        auto wait = qCoro(cancel.get(), &CloudSignal::Raised, std::chrono::seconds(std::max(retryAfter, 0)));
        co_await std::move(wait);
        // The destructor raises the generation as well, so this check must come before the next
        // SendOnce uses any member.
        if (*generation != started)
            throw OperationCanceledException();
    }
}

bool CloudHttp::IsRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

void CloudHttp::FollowRedirect(HttpCall* call, const QUrl& target, int status, int hops)
{
    // Five hops are followed and the sixth throws.
    if (hops > MaxRedirects || !target.isValid())
        throw CloudRequestException("The cloud drive sent too many or broken redirects.", status);
    // Checked separately because IsAllowed accepts HTTP to loopback, which must still be refused
    // when the call began on HTTPS.
    const bool downgrade = call->Url.scheme() == QLatin1String("https") && target.scheme() != QLatin1String("https");
    if (downgrade || !CloudEndpoints::IsAllowed(target))
        throw CloudRequestException("Refusing a redirect of a cloud request to an insecure connection.", status);
    // The token is this service's: another origin never sees it.
    if (!CloudEndpoints::SameOrigin(call->Url, target))
        call->BearerToken.clear();
    // As browsers do: 303, and 301/302 of a POST, ask again with GET and no body.
    if (status == 303 || ((status == 301 || status == 302) && call->Method == "POST")) {
        call->Method = "GET";
        call->Body.clear();
        call->ContentType.clear();
    }
    // Set last, since the checks above compare the target with the old address. A cleared token
    // stays cleared on later hops, even back to the first origin.
    call->Url = target;
}

QCoro::Task<HttpAnswer> CloudHttp::SendOnce(const HttpCall& call, int* retryAfterSeconds, QUrl* location)
{
    QNetworkRequest request(call.Url);
    request.setTransferTimeout(60000);
    if (!call.ContentType.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, call.ContentType);
    if (!call.BearerToken.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + call.BearerToken.toUtf8());
    request.setRawHeader("Accept", "application/json");
    std::unique_ptr<QNetworkReply, ReplyDeleter> reply;
    // A GET goes out without call.Body, even if one is set.
    if (call.Method == "GET")
        reply.reset(_network->get(request));
    else
        reply.reset(_network->sendCustomRequest(request, call.Method, call.Body));
    _inFlight.append(QPointer<QNetworkReply>(reply.get()));
    co_await reply.get();
    _inFlight.removeAll(QPointer<QNetworkReply>(reply.get()));
    _inFlight.removeAll(QPointer<QNetworkReply>());
    // Tested before the status, since an aborted reply may have none and would otherwise be
    // reported as a network failure.
    if (reply->error() == QNetworkReply::OperationCanceledError)
        throw OperationCanceledException();
    HttpAnswer answer;
    answer.Status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.Body = reply->readAll();
    // Without an HTTP response the attribute is empty and converts to 0. Statuses such as 404 also
    // set a Qt error, but they are returned as answers.
    if (answer.Status == 0) {
        // The URL may carry a page token; only the host is worth a message.
        // Qt's error text quotes the whole address; the host is enough.
        throw CloudRequestException("No answer from " + call.Url.host().toStdString() + " (network error "
                                    + std::to_string(static_cast<int>(reply->error())) + ").");
    }
    if (reply->hasRawHeader("Retry-After"))
        *retryAfterSeconds = RetryAfter(*reply);
    if (IsRedirect(answer.Status))
        *location = QUrl(QString::fromUtf8(reply->rawHeader("Location")));
    co_return answer;
}

} // namespace Quillbeck::Vellix::Model::Storage
