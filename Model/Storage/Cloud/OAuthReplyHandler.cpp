/*
 * Turns the token endpoint's reply into a stored outcome, filling every public field before it
 * raises a signal, so that whoever wakes on Finished finds them complete.
 */
#include "Model/Storage/Cloud/OAuthReplyHandler.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>

namespace Quillbeck::Vellix::Model::Storage {

OAuthReplyHandler::OAuthReplyHandler(QString redirectUri, QObject* parent)
    : QAbstractOAuthReplyHandler(parent), _redirectUri(std::move(redirectUri))
{
}

void OAuthReplyHandler::networkReplyFinished(QNetworkReply* reply)
{
    Status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    Judgement judged = Judge(Status, reply->readAll());
    Tokens = std::move(judged.Tokens);
    Error = std::move(judged.Error);
    Succeeded = judged.Succeeded;
    // Without an HTTP status the attribute converts to 0 and an empty body would be judged "HTTP
    // 0"; the transport's error number says more.
    if (Status == 0)
        Error = QStringLiteral("no answer (network error %1)").arg(static_cast<int>(reply->error()));
    // The flow takes the tokens (and raises granted) before anybody reads them here.
    if (Succeeded)
        Q_EMIT tokensReceived(Tokens);
    Q_EMIT Finished();
}

OAuthReplyHandler::Judgement OAuthReplyHandler::Judge(int status, const QByteArray& body)
{
    Judgement judged;
    // A body that is not a JSON object becomes an empty object here, so it counts as a failure
    // even with status 200 and is reported as "HTTP 200".
    const QJsonObject answer = QJsonDocument::fromJson(body).object();
    const QJsonValue access = answer.value(QLatin1String("access_token"));
    if (status >= 200 && status < 300 && access.isString() && !access.toString().isEmpty()) {
        judged.Tokens = answer.toVariantMap();
        judged.Succeeded = true;
        return judged;
    }
    judged.Error = answer.value(QLatin1String("error")).toString();
    if (judged.Error.isEmpty())
        judged.Error = QStringLiteral("HTTP %1").arg(status);
    return judged;
}

} // namespace Quillbeck::Vellix::Model::Storage
