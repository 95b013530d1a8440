/*
 * Binds CloudFolder to the OneDrive folder type.
 */
#include "Model/Storage/OneDrive/OneDriveFolder.h"

#include "Model/Folder.h"

namespace Quillbeck::Vellix::Model::Storage {

OneDriveFolder::OneDriveFolder(QString folderId, QString friendlyPath)
    : CloudFolder(Model::FolderType::OneDrive, std::move(folderId), std::move(friendlyPath))
{
}

// The record's FullPath holds the folder's identifier, not a readable path; FriendlyPath is the
// text for display.
OneDriveFolder::OneDriveFolder(const Folder& folder) : OneDriveFolder(folder.FullPath, folder.FriendlyPath) {}

} // namespace Quillbeck::Vellix::Model::Storage
