#pragma once
#include "Model/Storage/Cloud/CloudConnector.h"

namespace Quillbeck::Vellix::Model::Storage {

// OneDrive through Microsoft Graph v1.0. Item identifiers are Graph item ids of the user's
// drive, or "driveId/itemId" for items shared from another drive.
class OneDriveConnector final : public CloudConnector
{
public:
    static std::shared_ptr<OneDriveConnector> Instance();
    OneDriveConnector();

    Model::FolderType GetFolderType() const override { return Model::FolderType::OneDrive; }
    QString GetColor() const override { return QStringLiteral("#0B4AB3"); }
    QString ServiceName() const override { return QStringLiteral("OneDrive"); }
    QString TransferGroupName() const override { return QStringLiteral("OneDriveDownloadGroup_Vellix"); }

    QCoro::Task<RemoteFolderPage> GetFolderPage(QString path, QString continuation) override;
    QCoro::Task<QJsonObject> GetMetadata(QString path);
    QCoro::Task<int64_t> GetSyncSize(BookPtr book) override;

    static RemoteItemData GetRemoteItemData(const QJsonObject& item);
    // One answer of a children listing; fails with CloudRequestException when it is none.
    static RemoteFolderPage ParseFolderPage(const QJsonObject& answer);
    static bool IsFolder(const QJsonObject& item);
    // The Graph path of an item ("/v1.0/me/drive/items/{id}" or "/v1.0/drives/{d}/items/{i}").
    static QString ItemPath(const QString& id);

protected:
    QString ParentPathOf(const QString&) const override { return QString(); }
    TransferSource DownloadSource(const QString& path) const override;
    QCoro::Task<int64_t> GetFileSize(QString path) override;
};

} // namespace Quillbeck::Vellix::Model::Storage
