/*
 * Binds the shared cloud folder logic to Google Drive, keeping the folder's id apart from its
 * display path.
 */
#include "Model/Storage/GoogleDrive/GoogleDriveFolder.h"

#include "Model/Folder.h"

namespace Quillbeck::Vellix::Model::Storage {

GoogleDriveFolder::GoogleDriveFolder(QString folderId, QString friendlyPath)
    : CloudFolder(Model::FolderType::GoogleDrive, std::move(folderId), std::move(friendlyPath))
{
}

GoogleDriveFolder::GoogleDriveFolder(const Folder& folder) : GoogleDriveFolder(folder.FullPath, folder.FriendlyPath) {}

QString GoogleDriveFolder::AvailabilityPath(const Folder& folder) const
{
    // The id locates the folder; the friendly path is only display text.
    return folder.FullPath;
}

} // namespace Quillbeck::Vellix::Model::Storage
