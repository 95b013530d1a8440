#pragma once
#include "Model/Storage/Cloud/CloudFolder.h"

namespace Quillbeck::Vellix::Model::Storage {

// A library folder on OneDrive; Path is the folder's identifier, FriendlyPath its display path.
class OneDriveFolder final : public CloudFolder
{
public:
    OneDriveFolder(QString folderId, QString friendlyPath);
    explicit OneDriveFolder(const Folder& folder);

protected:
    // A OneDrive folder that answers is there, empty or not.
    bool AvailableWhenEmpty() const override { return true; }
};

} // namespace Quillbeck::Vellix::Model::Storage
