#pragma once
#include "Model/Storage/Cloud/FormEncoding.h"
#include "Model/Storage/Cloud/SignInBroker.h"

#include <QString>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

namespace Quillbeck::Vellix::Model::Storage {

struct OAuthConfig
{
    QString Scheme;
    QUrl AuthorizationUrl;
    QUrl TokenUrl;
    QString ClientId;
    QString Scope;
    QString RedirectUri;
    // Further authorization parameters of the service ("access_type=offline" ...).
    FormEncoding::Pairs ExtraAuthorizationParameters;
};

struct TokenAnswer
{
    QString AccessToken;
    // Empty when the service keeps the one it issued before.
    QString RefreshToken;
};

// The answer of a refresh. Refused: the service no longer accepts the refresh token.
struct RefreshOutcome
{
    std::optional<TokenAnswer> Tokens;
    bool Refused = false;
    int Status = 0;
    QString Error;
};

// The OAuth 2.0 authorization-code flow with PKCE (S256) of one connector, on Qt Network
// Authorization's QOAuth2AuthorizationCodeFlow: the flow builds the authorization address,
// generates nothing we do not choose (the state is ours, 32 random bytes), checks the state
// of the redirect and posts the token requests. Our parameter hook adds the proof key and
// writes every form value percent-encoded (the flow's own form writer leaves "+" and "%"
// alone, which a token endpoint reads differently). One flow object per attempt.
class OAuthSession
{
public:
    explicit OAuthSession(OAuthConfig config);
    ~OAuthSession();

    // Starts a sign-in through the installed broker; the redirect comes back to `receiver`.
    QCoro::Task<void> BeginSignIn(ISignInBroker::Receiver receiver);
    bool IsPending() const;
    // The tokens of the pending sign-in's redirect. Nothing when the redirect does not
    // belong to it (no pending sign-in, expired, another state, malformed, an "error"
    // answer); fails with CloudRequestException when the code exchange fails.
    QCoro::Task<std::optional<TokenAnswer>> CompleteSignIn(QUrl redirect);
    // A new access token, or why there is none (failures come back as values, so that the
    // caller can sign out without a try block around its await).
    QCoro::Task<RefreshOutcome> Refresh(QString refreshToken);
    // Forgets the pending sign-in.
    void Cancel();

    const OAuthConfig& Config() const { return _config; }

    // Proof-key helpers (RFC 7636): random base64url text and the S256 challenge.
    static QString RandomBase64Url(int bytes);
    static QString Challenge(const QString& verifier);

    // How long a token request is waited for; a request still open then is aborted.
    static inline std::chrono::milliseconds TokenAnswerLimit{90000};

private:
    struct Flow;
    static QCoro::Task<bool> WaitForAnswer(std::shared_ptr<Flow> flow);
    std::shared_ptr<Flow> MakeFlow() const;

    OAuthConfig _config;
    std::shared_ptr<Flow> _pending;
    SignInAttempt _attempt;
};

} // namespace Quillbeck::Vellix::Model::Storage
