#pragma once
#include "Model/Storage/Cloud/CloudConnector.h"

namespace Quillbeck::Vellix::Model::Storage {

// Google Drive through the Drive API v3. Items are identified by their file id; the root
// by "root" (an empty id stands for it).
class GoogleDriveConnector final : public CloudConnector
{
public:
    static std::shared_ptr<GoogleDriveConnector> Instance();
    GoogleDriveConnector();

    Model::FolderType GetFolderType() const override { return Model::FolderType::GoogleDrive; }
    QString GetColor() const override { return QStringLiteral("#00FF00"); }
    QString ServiceName() const override { return QStringLiteral("Google Drive"); }
    QString TransferGroupName() const override { return QStringLiteral("GoogleDriveDownloadGroup_Vellix"); }

    QCoro::Task<RemoteFolderPage> GetFolderPage(QString path, QString continuation) override;
    QCoro::Task<QJsonObject> GetMetadata(QString path);
    QCoro::Task<int64_t> GetSyncSize(BookPtr book) override;

    // The Drive query of a folder's children, the id escaped for the query language.
    static QString ChildrenQuery(const QString& folderId);
    // One answer of a files listing; fails with CloudRequestException when it is none.
    static RemoteFolderPage ParseFolderPage(const QJsonObject& answer);
    static QString FolderMimeType() { return QStringLiteral("application/vnd.google-apps.folder"); }

protected:
    QString ParentPathOf(const QString&) const override { return QString(); }
    TransferSource DownloadSource(const QString& path) const override;
    QCoro::Task<int64_t> GetFileSize(QString path) override;
};

} // namespace Quillbeck::Vellix::Model::Storage
