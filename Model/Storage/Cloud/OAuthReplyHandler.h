#pragma once
#include <QAbstractOAuthReplyHandler>
#include <QString>
#include <QVariantMap>

namespace Quillbeck::Vellix::Model::Storage {

// The reply handler of our sign-ins: the redirects arrive through the application's scheme
// handling (Deliver feeds callbackReceived), and the token endpoint's answer is judged here
// so that a refused exchange or refresh is reported instead of silently ignored.
class OAuthReplyHandler : public QAbstractOAuthReplyHandler
{
    Q_OBJECT
public:
    explicit OAuthReplyHandler(QString redirectUri, QObject* parent = nullptr);

    QString callback() const override { return _redirectUri; }
    void networkReplyFinished(QNetworkReply* reply) override;

    // How a token endpoint's answer is judged: tokens only from a success whose
    // "access_token" is text; otherwise the "error" text, or the status.
    struct Judgement
    {
        bool Succeeded = false;
        QVariantMap Tokens;
        QString Error;
    };
    static Judgement Judge(int status, const QByteArray& body);
    // Hands a redirect's values to the flow, which checks the state and asks for the tokens.
    void Deliver(const QVariantMap& values) { Q_EMIT callbackReceived(values); }

    // The outcome of the last token request, valid once Finished was raised.
    int Status = 0;
    QVariantMap Tokens;
    // The "error" member of a refused answer ("invalid_grant" ...), or a transport failure.
    QString Error;
    bool Succeeded = false;

Q_SIGNALS:
    void Finished();

private:
    QString _redirectUri;
};

} // namespace Quillbeck::Vellix::Model::Storage
