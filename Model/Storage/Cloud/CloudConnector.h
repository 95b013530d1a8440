#pragma once
#include "Model/Storage/Cloud/CloudHttp.h"
#include "Model/Storage/Cloud/OAuthSession.h"
#include "Model/Storage/DownloadBookInfo.h"
#include "Model/Storage/IConnector.h"
#include "Platform/BackgroundTransfers.h"

#include <QHash>
#include <QJsonObject>

#include <memory>
#include <optional>

namespace Quillbeck::Vellix::Model::Storage {

class CloudSignal;

// What the three connectors share: the stored refresh token (in the vault under the
// service's key, in memory while signed in), the access token (memory only), the browser
// sign-in, the authorised requests with one refresh on a refused answer, the listing
// assembled from pages, and the background downloads of books. Main thread.
class CloudConnector : public IConnector
{
public:
    ~CloudConnector() override;

    QString GetVellixSchemePrefix() const override { return _oauthConfig.Scheme; }
    void ClearCredentials() override;
    QCoro::Task<void> ClearCredentialsAsync() override;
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
    void CancelAllDownloads() override;

    // The transfer group of the connector's downloads.
    virtual QString TransferGroupName() const = 0;

    // The title of a listing without a clicked name ("OneDrive" ...).
    virtual QString ServiceName() const = 0;
    // A text member of a service's answer; fails with CloudRequestException when it is none.
    static QString JsonText(const QJsonObject& object, const char* member);
    // A size member that may come as a number or as text; 64 bits, never negative.
    static int64_t JsonSize(const QJsonObject& object, const char* member);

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

    // Where a book's or a page's data is read from, and the headers kept with the transfer.
    struct TransferSource
    {
        QUrl Url;
        Platform::TransferHeaders Headers;
    };
    virtual TransferSource DownloadSource(const QString& path) const = 0;
    // The size the item's metadata gives; 0 where only the transfer's total is used.
    virtual QCoro::Task<int64_t> GetFileSize(QString path);
    // Whether an entry of a remote folder is a page of an image-folder book.
    virtual bool IsImageEntry(const RemoteItemData& entry) const;
    // The access token, obtained with the stored credential when none is held.
    QCoro::Task<QString> CurrentAccessToken();

private:
    QCoro::Task<void> StoreTokens(TokenAnswer tokens);
    QCoro::Task<QString> RenewAccessToken();
    void ForgetTokens();

    // Downloads (CloudConnectorDownloads.cpp).
    using InfoPtr = std::shared_ptr<DownloadBookInfo>;
    QCoro::Task<void> DownloadFileBook(BookPtr book);
    QCoro::Task<void> DownloadFolderBook(BookPtr book);
    InfoPtr GetNewCancellationToken(const BookPtr& book);
    void CleanDownload(const QUuid& bookId);
    void FollowFile(const InfoPtr& info, const BookPtr& book, const Platform::DownloadOperationPtr& operation);
    void FollowPage(const InfoPtr& info, const BookPtr& book, const Platform::DownloadOperationPtr& operation);
    void OnFileReport(const InfoPtr& info, std::weak_ptr<Book> book, Platform::DownloadOperation* operation);
    void OnPageReport(const InfoPtr& info, std::weak_ptr<Book> book, Platform::DownloadOperation* operation);
    // Ends the download as failed: the bookkeeping goes first, so that the report is the only one heard.
    void FailDownload(const BookPtr& book);
    QList<Platform::DownloadOperationPtr> CurrentTransfers() const;
    static bool IsFolderDownload(const Platform::DownloadOperation& operation);
    static BookPtr GetBookDownload(const Platform::DownloadOperation& operation);
    static bool IsFileOf(const Platform::DownloadOperation& operation, const Book& book);
    static QString PageFileName(const RemoteItemData& entry, int index);
    // The file names of the pages, in their order, each unique within the book.
    static QStringList PageFileNames(const QList<RemoteItemData>& pages);
    QList<RemoteItemData> ImageEntries(const RemoteFolderData& listing) const;
    // The transfers of this connector renew a refused token through it.
    void InstallTokenRenewal();
    static QCoro::Task<QString> RenewTransferToken(std::weak_ptr<bool> alive, CloudConnector* self, QString refused);
    // Whether the transfer writes where the book's download belongs (the journal is a file).
    static bool IsInBooksFolder(const Platform::DownloadOperation& operation, const Book& book);
    // A transfer of the book's download: its file, or a page in its folder.
    static bool BelongsTo(const Platform::DownloadOperation& operation, const Book& book);

    // The downloads this connector follows in this process, by book id.
    QHash<QUuid, InfoPtr> _cancelTokens;
    // Gone with the connector: a token renewal asked by a transfer later does nothing.
    std::shared_ptr<bool> _transfersAlive = std::make_shared<bool>(true);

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
