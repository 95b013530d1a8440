#pragma once
#include "Model/Storage/Cloud/CloudHttp.h"
#include "Model/Storage/Cloud/OAuthSession.h"
#include "Model/Storage/IConnector.h"

#include <QJsonObject>

#include <memory>
#include <optional>

namespace Quillbeck::Vellix::Model::Storage {

class CloudSignal;

// What the three connectors share: the stored refresh token (in the vault under the
// service's key, in memory while signed in), the access token (memory only), the browser
// sign-in, the authorised requests with one refresh on a refused answer, the listing
// assembled from pages, and the download operations (not offered yet). Main thread.
class CloudConnector : public IConnector
{
public:
    ~CloudConnector() override;

    QString GetVellixSchemePrefix() const override { return _oauthConfig.Scheme; }
    void ClearCredentials() override;
    QCoro::Task<void> LoadCredentials() override;
    QCoro::Task<bool> Connect() override;
    QCoro::Task<bool> Connect(QUrl redirect) override;
    QCoro::Task<QString> RefreshAccessToken() override;
    bool IsLoggedIn() const override { return !_refreshToken.isEmpty(); }
    void CancelListings() override { _client.CancelAll(); }

    QCoro::Task<RemoteFolderData> GetFolderContent(QString path, QString clickedItemName) override;

    QCoro::Task<void> DownloadBook(BookPtr book) override;
    QCoro::Task<void> ResumeDownloadBook(BookPtr book) override;
    QCoro::Task<bool> IsDownloadingBook(BookPtr book) override;
    QCoro::Task<void> CancelDownload(BookPtr book) override;
    QCoro::Task<QList<DownloadingBook>> GetAllDownloads() override;
    void CancelAllDownloads() override {}

    // The title of a listing without a clicked name ("OneDrive" ...).
    virtual QString ServiceName() const = 0;
    // Whether the connector still holds an access token (tests: it must go with sign-out).
    bool HasAccessToken() const { return !_accessToken.isEmpty(); }
    // The vault key of the stored credential.
    const QString& CredentialKey() const { return _credentialKey; }

protected:
    CloudConnector(QString credentialKey, OAuthConfig config);

    // The parent to list when going up from `path`.
    virtual QString ParentPathOf(const QString& path) const = 0;
    // Sends with the access token; on 401/403 renews it once and sends again. An answer
    // that is still not a success fails (the status in the exception), except the statuses
    // in `accepted`. Fails with SignedOutException while signed out.
    QCoro::Task<HttpAnswer> SendAuthorized(HttpCall call, QList<int> accepted = {});
    // The same, for a JSON object answer.
    QCoro::Task<QJsonObject> SendForJson(HttpCall call);
    CloudHttp& Client() { return _client; }
    // Marks the connector signed out after the service refused its credential.
    void SignOutRefused();

    static QString JsonText(const QJsonObject& object, const char* member);
    // A size member that may come as a number or as text; 64 bits.
    static int64_t JsonSize(const QJsonObject& object, const char* member);

private:
    QCoro::Task<void> StoreTokens(TokenAnswer tokens);
    QCoro::Task<QString> RenewAccessToken();

    QString _credentialKey;
    OAuthConfig _oauthConfig;
    QString _refreshToken;
    QString _accessToken;
    bool _credentialsLoaded = false;
    // One renewal at a time; the requests refused meanwhile wait for its token.
    bool _renewing = false;
    std::shared_ptr<CloudSignal> _renewed;
    CloudHttp _client;
    OAuthSession _oauth;
};

} // namespace Quillbeck::Vellix::Model::Storage
