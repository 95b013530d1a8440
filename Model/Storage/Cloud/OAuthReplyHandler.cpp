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
    const QByteArray body = reply->readAll();
    const QJsonDocument document = QJsonDocument::fromJson(body);
    const QJsonObject answer = document.object();
    Tokens.clear();
    Error.clear();
    Succeeded = false;
    if (Status >= 200 && Status < 300 && !answer.value(QLatin1String("access_token")).toString().isEmpty()) {
        Tokens = answer.toVariantMap();
        Succeeded = true;
        // The flow takes the tokens (and raises granted) before anybody reads them here.
        Q_EMIT tokensReceived(Tokens);
    } else if (Status == 0) {
        Error = QStringLiteral("no answer (network error %1)").arg(static_cast<int>(reply->error()));
    } else {
        Error = answer.value(QLatin1String("error")).toString();
        if (Error.isEmpty())
            Error = QStringLiteral("HTTP %1").arg(Status);
    }
    Q_EMIT Finished();
}

} // namespace Quillbeck::Vellix::Model::Storage
