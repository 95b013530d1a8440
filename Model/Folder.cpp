/*
 * Builds the record of a library root, with a fresh random Id each time, so two records of the
 * same path still differ by Id.
 */
#include "Model/Folder.h"

#include "Model/Storage/BaseFolder.h"

namespace Quillbeck::Vellix::Model {

Folder::Folder(const QString& path, Model::FolderType type)
    : Id(QUuid::createUuid()), FullPath(path), FolderType(type)
{
}

Folder::Folder(const Storage::BaseFolder& folder)
    : Id(QUuid::createUuid()), FullPath(folder.Path), FolderType(folder.GetFolderType())
{
    // For other kinds FriendlyPath stays empty.
    if (FolderType == Model::FolderType::OneDrive || FolderType == Model::FolderType::GoogleDrive)
        FriendlyPath = folder.FriendlyPath;
}

} // namespace Quillbeck::Vellix::Model
