#pragma once
#include "Model/Storage/Cloud/CloudConnector.h"

namespace Quillbeck::Vellix::Model::Storage {

// Dropbox through API v2. Items are identified by their "path_display"; the root is "".
// Signs in with the authorization-code flow and PKCE; the refresh token is the credential
// kept under "DropboxAccessToken".
class DropboxConnector final : public CloudConnector
{
public:
    static std::shared_ptr<DropboxConnector> Instance();
    DropboxConnector();

    Model::FolderType GetFolderType() const override { return Model::FolderType::Dropbox; }
    QString GetColor() const override { return QStringLiteral("#1081DE"); }
    QString ServiceName() const override { return QStringLiteral("Dropbox"); }
    QString TransferGroupName() const override { return QStringLiteral("DropboxDownloadGroup_Vellix"); }

    QCoro::Task<RemoteFolderPage> GetFolderPage(QString path, QString continuation) override;
    QCoro::Task<QJsonObject> GetMetadata(QString path);
    QCoro::Task<int64_t> GetSyncSize(BookPtr book) override;

    // The request bodies, members in the order the API documents them.
    static QByteArray ListFolderBody(const QString& path);
    static QByteArray ContinueBody(const QString& cursor);
    static QByteArray MetadataBody(const QString& path);
    static RemoteItemData GetRemoteItemData(const QJsonObject& entry);
    // One answer of list_folder or its continuation; fails with CloudRequestException.
    static RemoteFolderPage ParseFolderPage(const QJsonObject& answer);

protected:
    QString ParentPathOf(const QString& path) const override;
    TransferSource DownloadSource(const QString& path) const override;
    bool IsImageEntry(const RemoteItemData& entry) const override;

private:
    QCoro::Task<QJsonObject> Post(const char* apiPath, QByteArray body);
};

} // namespace Quillbeck::Vellix::Model::Storage
