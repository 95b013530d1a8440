#pragma once
#include "Model/Storage/Cloud/CloudFolder.h"

namespace Quillbeck::Vellix::Model::Storage {

// A library folder on Dropbox; Path is its "path_display" ("" for the root).
class DropboxFolder final : public CloudFolder
{
public:
    explicit DropboxFolder(QString path);
    explicit DropboxFolder(const Folder& folder);

protected:
    // The listed folder's own name, from the directory part of an entry's path.
    QString DeriveFolderName(const RemoteItemData& entry) const override;
};

} // namespace Quillbeck::Vellix::Model::Storage
