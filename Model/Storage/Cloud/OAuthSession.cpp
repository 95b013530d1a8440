/*
 * Runs browser sign-ins and token refreshes against a service's OAuth endpoints. BeginSignIn gets
 * the authorization address from a fresh flow, keeps that flow as the pending one and hands the
 * address to the broker; CompleteSignIn matches the redirect against it and exchanges the code for
 * tokens. Refresh works on a flow of its own and leaves a pending sign-in alone. Both token
 * requests end in the reply handler, whose Finished signal wakes WaitForAnswer. The parameter
 * lists must be filled before the flow is told to go on, because the hook reads them at that
 * moment.
 */
#include "Model/Storage/Cloud/OAuthSession.h"

#include "Framework/Utils/Exceptions.h"
#include "Framework/Utils/ThreadHelper.h"
#include "Model/Storage/Cloud/CloudEndpoints.h"
#include "Model/Storage/Cloud/CloudErrors.h"
#include "Model/Storage/Cloud/OAuthReplyHandler.h"

#include <QCryptographicHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QOAuth2AuthorizationCodeFlow>
#include <QRandomGenerator>
#include <qcoro/qcorosignal.h>

#include <chrono>

namespace Quillbeck::Vellix::Model::Storage {

using Stage = QAbstractOAuth::Stage;

// The flow connects its token reply to the handler without a context object: the reply
// must end while the handler lives. The flow's own network manager holds only its replies;
// they are aborted before anything goes (members go in reverse order: the flow, the
// manager with its replies, then the handler).
struct OAuthSession::Flow
{
    // Open replies are found as children of the manager that started them; abort() raises their
    // finished signal before it returns, so the handler hears it during this body.
    ~Flow()
    {
        if (Network)
            for (auto* reply : Network->findChildren<QNetworkReply*>())
                reply->abort();
    }

    std::unique_ptr<OAuthReplyHandler> Handler;
    std::unique_ptr<QNetworkAccessManager> Network;
    std::unique_ptr<QOAuth2AuthorizationCodeFlow> Oauth;
    QUrl AuthorizationAddress;
    // What the parameter hook writes into the token request.
    FormEncoding::Pairs TokenParameters;
    FormEncoding::Pairs AuthorizationParameters;
};

namespace {

// The flow writes its parameters through QUrlQuery, which keeps percent escapes as they
// are: handing it encoded values makes the sent text exactly ours.
void Replace(QMultiMap<QString, QVariant>* parameters, const FormEncoding::Pairs& pairs)
{
    // Clearing drops whatever the flow filled in itself, so a parameter missing from the pairs is
    // not sent at all: the lists must be complete. A value "a+b%" goes out as "a%2Bb%25".
    parameters->clear();
    for (const auto& [key, value] : pairs)
        parameters->insert(key, QString::fromLatin1(QUrl::toPercentEncoding(value)));
}

} // namespace

OAuthSession::OAuthSession(OAuthConfig config) : _config(std::move(config))
{
}

OAuthSession::~OAuthSession()
{
    Cancel();
}

QString OAuthSession::RandomBase64Url(int bytes)
{
    QByteArray data(bytes, Qt::Uninitialized);
    QRandomGenerator::system()->generate(data.begin(), data.end());
    // 32 bytes give 44 Base64 characters, 43 without the padding sign, which is the shortest
    // verifier RFC 7636 allows.
    return QString::fromLatin1(data.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString OAuthSession::Challenge(const QString& verifier)
{
    // The hash covers the verifier's text, not the random bytes behind it, because the text is
    // what the service receives and hashes later.
    const QByteArray digest = QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

std::shared_ptr<OAuthSession::Flow> OAuthSession::MakeFlow() const
{
    if (!CloudEndpoints::IsAllowed(_config.AuthorizationUrl) || !CloudEndpoints::IsAllowed(_config.TokenUrl))
        throw CloudRequestException("Refusing to sign in over an insecure connection.");
    auto flow = std::make_shared<Flow>();
    flow->Handler = std::make_unique<OAuthReplyHandler>(_config.RedirectUri);
    flow->Network = std::make_unique<QNetworkAccessManager>();
    // A redirected token request would carry the code or the refresh token elsewhere.
    flow->Network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    // A stalled answer ends before the wait for it does.
    flow->Network->setTransferTimeout(int(TokenAnswerLimit.count() * 2 / 3));
    flow->Oauth = std::make_unique<QOAuth2AuthorizationCodeFlow>();
    flow->Oauth->setNetworkAccessManager(flow->Network.get());
    flow->Oauth->setReplyHandler(flow->Handler.get());
    flow->Oauth->setAuthorizationUrl(_config.AuthorizationUrl);
    flow->Oauth->setAccessTokenUrl(_config.TokenUrl);
    flow->Oauth->setClientIdentifier(_config.ClientId);
    flow->Oauth->setScope(_config.Scope);
    // The hook captures a plain pointer: a shared one, held by an object that the flow owns, would
    // form a cycle and the flow would never be freed.
    Flow* raw = flow.get();
    flow->Oauth->setModifyParametersFunction([raw](Stage stage, QMultiMap<QString, QVariant>* parameters) {
        if (stage == Stage::RequestingAuthorization)
            Replace(parameters, raw->AuthorizationParameters);
        else if (stage == Stage::RequestingAccessToken || stage == Stage::RefreshingAccessToken)
            Replace(parameters, raw->TokenParameters);
    });
    // Only stores the address, which BeginSignIn reads right after grant(); opening the browser is
    // left to the broker.
    QObject::connect(flow->Oauth.get(), &QAbstractOAuth::authorizeWithBrowser, flow->Handler.get(),
                     [raw](const QUrl& url) { raw->AuthorizationAddress = url; });
    return flow;
}

QCoro::Task<void> OAuthSession::BeginSignIn(ISignInBroker::Receiver receiver)
{
    const auto broker = SignInBroker::Current();
    if (!broker)
        throw Framework::Utils::InvalidOperationException("Signing in to a cloud drive is not available here.");
    if (_config.ClientId.isEmpty())
        throw Framework::Utils::InvalidOperationException("This build has no client identifier for the cloud drive.");
    // At most one sign-in is pending. The two checks above come first, so failing them leaves an
    // earlier attempt alive; from here on it is gone, even if a later step throws.
    Cancel();
    auto flow = MakeFlow();
    SignInAttempt attempt;
    attempt.Scheme = _config.Scheme;
    // The state travels through the browser as it is, the verifier only as its hash, so they must
    // be separate draws: one value for both would give the verifier away.
    attempt.State = RandomBase64Url(32);
    attempt.CodeVerifier = RandomBase64Url(32);
    attempt.Expiry = QDateTime::currentDateTimeUtc().addSecs(SignInBroker::AttemptLifetimeSeconds);
    flow->AuthorizationParameters = {
        {QStringLiteral("client_id"), _config.ClientId},
        {QStringLiteral("response_type"), QStringLiteral("code")},
        {QStringLiteral("redirect_uri"), _config.RedirectUri},
        {QStringLiteral("state"), attempt.State},
        {QStringLiteral("code_challenge"), Challenge(attempt.CodeVerifier)},
        {QStringLiteral("code_challenge_method"), QStringLiteral("S256")},
    };
    if (!_config.Scope.isEmpty())
        flow->AuthorizationParameters.append({QStringLiteral("scope"), _config.Scope});
    flow->AuthorizationParameters.append(_config.ExtraAuthorizationParameters);
    // The flow compares the redirect's state with this one, so it must equal the state in the
    // parameters that replace the flow's own.
    flow->Oauth->setState(attempt.State);
    flow->Oauth->grant();
    if (!flow->AuthorizationAddress.isValid())
        throw CloudRequestException("The sign-in address could not be built.");
    // Stored before the await, since the redirect can arrive while Begin is still suspended and
    // CompleteSignIn accepts it only against these two members.
    _pending = flow;
    _attempt = attempt;
    const QUrl address = flow->AuthorizationAddress;
    co_await broker->Begin(std::move(attempt), address, std::move(receiver));
}

bool OAuthSession::IsPending() const
{
    // The comparison is strict: with a lifetime of 600 seconds, the attempt no longer counts at
    // exactly 600. Expiry alone frees nothing; the flow stays until Cancel or the next
    // BeginSignIn.
    return _pending && QDateTime::currentDateTimeUtc() < _attempt.Expiry;
}

void OAuthSession::Cancel()
{
    // Tests the pointer and not IsPending(), because an expired attempt still has a flow to free
    // and a registration to end.
    if (!_pending)
        return;
    _pending.reset();
    if (const auto broker = SignInBroker::Current())
        broker->End(_config.Scheme);
}

QCoro::Task<bool> OAuthSession::WaitForAnswer(std::shared_ptr<Flow> flow)
{
    // With the limit of 90000 ms the network gives up on a silent transfer after 60000 ms, so a
    // stall normally still ends in Finished, with status 0; an empty outcome is the last resort.
    // The flow parameter, held by value, keeps the handler alive meanwhile.
    auto answered = qCoro(flow->Handler.get(), &OAuthReplyHandler::Finished, TokenAnswerLimit);
    const auto outcome = co_await std::move(answered);
    co_return outcome.has_value();
}

QCoro::Task<std::optional<TokenAnswer>> OAuthSession::CompleteSignIn(QUrl redirect)
{
    // Each early return up to the state check leaves the attempt pending, so a stray redirect does
    // not use up a sign-in whose real one is still to come.
    if (!IsPending() || redirect.scheme() != _config.Scheme)
        co_return std::nullopt;
    const auto values = FormEncoding::Parse(redirect.query(QUrl::FullyEncoded));
    if (!values || values->contains(QStringLiteral("error")))
        co_return std::nullopt;
    const QString code = values->value(QStringLiteral("code"));
    const QString state = values->value(QStringLiteral("state"));
    if (code.isEmpty() || state != _attempt.State)
        co_return std::nullopt;
    // Used once: a replay of the same redirect finds nothing pending.
    std::shared_ptr<Flow> flow = std::exchange(_pending, {});
    // The local copy carries the verifier on. Both members are emptied before the first co_await,
    // so a sign-in begun during the exchange cannot mix with this one.
    const SignInAttempt attempt = std::exchange(_attempt, {});
    if (const auto broker = SignInBroker::Current())
        broker->End(_config.Scheme);
    // Must be in place before Deliver, which leads the flow to build the token request. The
    // redirect_uri has to repeat the one from the authorization request.
    flow->TokenParameters = {
        {QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
        {QStringLiteral("code"), code},
        {QStringLiteral("redirect_uri"), _config.RedirectUri},
        {QStringLiteral("client_id"), _config.ClientId},
        {QStringLiteral("code_verifier"), attempt.CodeVerifier},
    };
    QVariantMap callback;
    callback.insert(QStringLiteral("code"), QString::fromLatin1(QUrl::toPercentEncoding(code)));
    callback.insert(QStringLiteral("state"), state);
    // A QCoro task starts running at once, so it is already listening for Finished when Deliver
    // sets the request off; the co_await below only collects the result.
    auto wait = WaitForAnswer(flow);
    flow->Handler->Deliver(callback);
    const bool answered = co_await std::move(wait);
    if (!answered)
        throw CloudRequestException("The cloud drive's sign-in service did not answer.");
    if (!flow->Handler->Succeeded)
        throw CloudRequestException("The sign-in was not accepted (" + flow->Handler->Error.toStdString() + ").",
                                    flow->Handler->Status);
    TokenAnswer tokens;
    tokens.AccessToken = flow->Handler->Tokens.value(QStringLiteral("access_token")).toString();
    tokens.RefreshToken = flow->Handler->Tokens.value(QStringLiteral("refresh_token")).toString();
    co_return tokens;
}

QCoro::Task<RefreshOutcome> OAuthSession::Refresh(QString refreshToken)
{
    RefreshOutcome outcome;
    // With no token there is nothing to ask: no request is sent, and the caller sees a refusal
    // with status 0.
    if (refreshToken.isEmpty()) {
        outcome.Refused = true;
        co_return outcome;
    }
    auto flow = MakeFlow();
    flow->TokenParameters = {
        {QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
        {QStringLiteral("refresh_token"), refreshToken},
        {QStringLiteral("client_id"), _config.ClientId},
    };
    // The flow does not send a refresh while its own refresh token is empty, even though the
    // posted text comes from TokenParameters.
    flow->Oauth->setRefreshToken(refreshToken);
    auto wait = WaitForAnswer(flow);
    flow->Oauth->refreshAccessToken();
    const bool answered = co_await std::move(wait);
    const OAuthReplyHandler& handler = *flow->Handler;
    outcome.Status = handler.Status;
    // After a time-out the handler still has its defaults, so Status is 0 and Refused stays false:
    // silence says nothing about the token.
    outcome.Error = answered ? handler.Error : QStringLiteral("no answer");
    // A 400 with "invalid_request" or a 503 leaves Tokens empty and Refused false, which lets the
    // caller tell a passing failure from a refresh token that is no longer accepted.
    if (answered && handler.Succeeded) {
        TokenAnswer tokens;
        tokens.AccessToken = handler.Tokens.value(QStringLiteral("access_token")).toString();
        tokens.RefreshToken = handler.Tokens.value(QStringLiteral("refresh_token")).toString();
        outcome.Tokens = tokens;
    } else if (answered) {
        // 400 invalid_grant is how the identity services refuse a revoked or expired grant.
        outcome.Refused = handler.Status == 401 || handler.Status == 403
            || (handler.Status == 400 && handler.Error == QLatin1String("invalid_grant"));
    }
    co_return outcome;
}

} // namespace Quillbeck::Vellix::Model::Storage
