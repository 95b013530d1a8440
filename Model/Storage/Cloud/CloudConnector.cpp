/*
 * Keeps a cloud service's sign-in usable and sends requests with it. A non-empty refresh token is
 * what counts as signed in; it is read from the vault on first use and exchanged for an access
 * token when a request finds none. A refused request renews the access token and is sent once
 * more, and requests refused at the same time share one renewal. Sign-outs and new sign-ins can
 * run while a coroutine waits, so the renewal compares its refresh token again before it uses the
 * answer.
 */
#include "Model/Storage/Cloud/CloudConnector.h"

#include "Framework/Utils/Exceptions.h"
#include "Framework/Utils/ThreadHelper.h"
#include "Model/Helpers/ConnectivityHelper.h"
#include "Model/Storage/Cloud/CloudErrors.h"
#include "Model/Storage/Cloud/CloudSignal.h"
#include "Platform/SecurityManager.h"

#include <QJsonValue>
#include <QLoggingCategory>
#include <qcoro/qcorosignal.h>

namespace Quillbeck::Vellix::Model::Storage {

Q_LOGGING_CATEGORY(lcCloud, "vellix.cloud")

using Framework::Utils::NotSupportedException;
using Framework::Utils::ThreadHelper;
using Platform::SecurityManager;

CloudConnector::CloudConnector(QString credentialKey, OAuthConfig config)
    : _credentialKey(std::move(credentialKey)),
      _oauthConfig(config),
      _renewed(std::make_shared<CloudSignal>()),
      _oauth(std::move(config))
{
}

CloudConnector::~CloudConnector() = default;

QCoro::Task<void> CloudConnector::LoadCredentials()
{
    if (_credentialsLoaded)
        co_return;
    auto read = SecurityManager::Get(_credentialKey);
    const std::optional<QString> stored = co_await std::move(read);
    // A sign-in that finished while the vault was read wins.
    if (!_credentialsLoaded) {
        // Set only after the read, so a read that throws is tried again by the next caller. An
        // empty vault counts as read and leaves the connector signed out.
        _credentialsLoaded = true;
        _refreshToken = stored.value_or(QString());
    }
}

void CloudConnector::ForgetTokens()
{
    // Signed out in memory too: nothing the client holds keeps working.
    _refreshToken.clear();
    _accessToken.clear();
    // Left false, the next LoadCredentials would read the vault, where the removal may not have
    // run yet, and sign in again.
    _credentialsLoaded = true;
    _oauth.Cancel();
    _client.CancelAll();
}

void CloudConnector::ClearCredentials()
{
    ForgetTokens();
    ThreadHelper::FireAndForget(SecurityManager::RemoveCredential(_credentialKey), "removing a cloud credential");
}

// Removes from the vault first and forgets the tokens only on success: a failed removal throws
// with the connector still signed in, whereas ClearCredentials signs out in memory without waiting
// for the vault.
QCoro::Task<void> CloudConnector::ClearCredentialsAsync()
{
    auto remove = SecurityManager::Remove(_credentialKey);
    const bool removed = co_await std::move(remove);
    if (!removed)
        throw CloudRequestException("The stored sign-in could not be removed from the credential vault.");
    ForgetTokens();
}

void CloudConnector::SignOutRefused()
{
    // Told once: the requests refused after the first find the connector signed out already.
    const bool wasSignedIn = IsLoggedIn();
    qCWarning(lcCloud) << ServiceName() << "refused the stored sign-in; signed out";
    _refreshToken.clear();
    _accessToken.clear();
    _credentialsLoaded = true;
    ThreadHelper::FireAndForget(SecurityManager::RemoveCredential(_credentialKey), "removing a refused credential");
    // Raised last, so that a listener asking IsLoggedIn already gets false.
    if (wasSignedIn)
        SignedOut.Raise(this);
}

// True means a credential is held, without asking the service about it. False means offline, or
// that the browser sign-in has begun; that one ends later, when the receiver passes the redirect
// to the other Connect.
QCoro::Task<bool> CloudConnector::Connect()
{
    if (!Helpers::ConnectivityHelper::CheckInternetConnectivity())
        co_return false;
    co_await LoadCredentials();
    if (IsLoggedIn())
        co_return true;
    ISignInBroker::Receiver receiver = [this](QUrl redirect) { return Connect(std::move(redirect)); };
    co_await _oauth.BeginSignIn(std::move(receiver));
    co_return false;
}

QCoro::Task<bool> CloudConnector::Connect(QUrl redirect)
{
    auto complete = _oauth.CompleteSignIn(std::move(redirect));
    const std::optional<TokenAnswer> tokens = co_await std::move(complete);
    if (!tokens)
        co_return false;
    if (tokens->RefreshToken.isEmpty())
        throw CloudRequestException("The cloud drive gave no lasting sign-in (no refresh token).");
    co_await StoreTokens(*tokens);
    co_return IsLoggedIn();
}

// The vault comes first: when saving fails, the tokens in memory stay as they were.
QCoro::Task<void> CloudConnector::StoreTokens(TokenAnswer tokens)
{
    auto save = SecurityManager::Save(_credentialKey, tokens.RefreshToken);
    const bool saved = co_await std::move(save);
    if (!saved)
        throw CloudRequestException("The sign-in could not be kept: the credential vault is not available.");
    _credentialsLoaded = true;
    _refreshToken = tokens.RefreshToken;
    _accessToken = tokens.AccessToken;
}

QCoro::Task<QString> CloudConnector::RefreshAccessToken()
{
    co_await LoadCredentials();
    if (!IsLoggedIn())
        throw SignedOutException();
    if (_renewing) {
        // The copied pointer keeps the signal alive for the whole wait. The outcome is then read
        // from the members: no refresh token means signed out, no access token means the renewal
        // failed.
        const std::shared_ptr<CloudSignal> renewed = _renewed;
        auto wait = qCoro(renewed.get(), &CloudSignal::Raised);
        co_await std::move(wait);
        if (!IsLoggedIn())
            throw SignedOutException();
        if (_accessToken.isEmpty())
            throw CloudRequestException("The access token could not be renewed.");
        const QString token = _accessToken;
        co_return token;
    }
    _renewing = true;
    // Held back until the flag is lowered and the waiters are woken; leaving at once would make
    // later callers wait for a renewal that no longer runs.
    std::exception_ptr failure;
    QString token;
    try {
        token = co_await RenewAccessToken();
    } catch (...) {
        failure = std::current_exception();
    }
    _renewing = false;
    _renewed->Raise();
    if (failure)
        std::rethrow_exception(failure);
    co_return token;
}

QCoro::Task<QString> CloudConnector::RenewAccessToken()
{
    const QString used = _refreshToken;
    auto refresh = _oauth.Refresh(used);
    const RefreshOutcome outcome = co_await std::move(refresh);
    // Signed out (or in again) while the answer travelled: it is not ours any more.
    if (_refreshToken != used)
        throw SignedOutException();
    // A refusal signs out; an answer that merely lacks tokens throws below and keeps the refresh
    // token for a later try.
    if (outcome.Refused) {
        SignOutRefused();
        throw SignedOutException("The cloud drive refused the stored sign-in; sign in again.");
    }
    if (!outcome.Tokens)
        throw CloudRequestException("The access token could not be renewed (" + outcome.Error.toStdString() + ").",
                                    outcome.Status);
    _accessToken = outcome.Tokens->AccessToken;
    const QString rotated = outcome.Tokens->RefreshToken;
    // An answer without a refresh token, or with the same one, leaves the present one in place and
    // needs no vault write.
    if (!rotated.isEmpty() && rotated != _refreshToken) {
        _refreshToken = rotated;
        auto save = SecurityManager::Save(_credentialKey, rotated);
        co_await std::move(save);
    }
    // A copy: QCoro 0.8 moves from an lvalue handed to co_return.
    const QString token = _accessToken;
    co_return token;
}

QCoro::Task<HttpAnswer> CloudConnector::SendAuthorized(HttpCall call, QList<int> accepted)
{
    co_await LoadCredentials();
    if (!IsLoggedIn())
        throw SignedOutException();
    if (_accessToken.isEmpty())
        co_await RefreshAccessToken();
    call.BearerToken = _accessToken;
    // Not moved: a refused call is sent a second time with only its token changed, and the second
    // answer is final.
    HttpAnswer answer = co_await _client.Send(call);
    if (answer.IsRefused()) {
        const QString renewed = co_await RefreshAccessToken();
        call.BearerToken = renewed;
        answer = co_await _client.Send(call);
    }
    // With 404 in `accepted`, for example, a 404 is returned to the caller while a 500 throws.
    if (!answer.IsSuccess() && !accepted.contains(answer.Status)) {
        if (answer.IsRefused())
            throw CloudRequestException(ServiceName().toStdString() + " refused the request.", answer.Status);
        throw CloudRequestException(ServiceName().toStdString() + " answered with an error (HTTP "
                                        + std::to_string(answer.Status) + ").",
                                    answer.Status);
    }
    co_return answer;
}

QCoro::Task<QJsonObject> CloudConnector::SendForJson(HttpCall call)
{
    const HttpAnswer answer = co_await SendAuthorized(std::move(call));
    co_return answer.Json();
}

QCoro::Task<RemoteFolderData> CloudConnector::GetFolderContent(QString path, QString clickedItemName)
{
    RemoteFolderData data;
    data.CurrentFolderName = clickedItemName.isEmpty() ? ServiceName() : clickedItemName;
    data.ParentPath = path.isEmpty() ? QString() : ParentPathOf(path);
    QString continuation;
    do {
        RemoteFolderPage page = co_await GetFolderPage(path, continuation);
        data.Entries.append(page.Entries);
        // The same continuation twice in a row would ask for the same page without end.
        if (!page.Continuation.isEmpty() && page.Continuation == continuation)
            throw CloudRequestException("The cloud drive repeated a page of the listing.");
        continuation = page.Continuation;
    } while (!continuation.isEmpty());
    co_return data;
}

QString CloudConnector::JsonText(const QJsonObject& object, const char* member)
{
    const QJsonValue value = object.value(QLatin1String(member));
    if (!value.isString())
        throw CloudRequestException(std::string("The cloud drive's answer lacks \"") + member + "\".");
    return value.toString();
}

int64_t CloudConnector::JsonSize(const QJsonObject& object, const char* member)
{
    const QJsonValue value = object.value(QLatin1String(member));
    bool ok = value.isDouble();
    // The number 1024 and the text "1024" both give 1024. A fraction such as 12.5 falls back to -1
    // and is rejected below; a missing member reads as empty text, which fails the conversion.
    const qlonglong size = ok ? value.toInteger(-1) : value.toString().toLongLong(&ok);
    // A size the service cannot mean would end as a wrong progress or a wrong book match.
    if (!ok || size < 0)
        throw CloudRequestException(std::string("The cloud drive's answer lacks \"") + member + "\".");
    return size;
}

} // namespace Quillbeck::Vellix::Model::Storage
