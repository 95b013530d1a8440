#pragma once
#include "Model/Storage/Cloud/CloudFolder.h"

namespace Quillbeck::Vellix::Model::Storage {

// A library folder on GoogleDrive; Path is the folder's identifier, FriendlyPath its display path.
class GoogleDriveFolder final : public CloudFolder
{
public:
    GoogleDriveFolder(QString folderId, QString friendlyPath);
    explicit GoogleDriveFolder(const Folder& folder);

protected:
    QString AvailabilityPath(const Folder& folder) const override;
};

} // namespace Quillbeck::Vellix::Model::Storage
