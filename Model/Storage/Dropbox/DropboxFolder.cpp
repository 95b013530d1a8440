/*
 * Binds the shared cloud folder logic to Dropbox, where an item's path is also its identity.
 */
#include "Model/Storage/Dropbox/DropboxFolder.h"

#include "Model/Folder.h"
#include "Model/Helpers/CustomPath.h"

namespace Quillbeck::Vellix::Model::Storage {

DropboxFolder::DropboxFolder(QString path) : CloudFolder(Model::FolderType::Dropbox, std::move(path), QString()) {}

DropboxFolder::DropboxFolder(const Folder& folder) : DropboxFolder(folder.FullPath) {}

QString DropboxFolder::DeriveFolderName(const RemoteItemData& entry) const
{
    // For an entry /Comics/Saga/01.cbz the directory part is /Comics/Saga, whose last segment,
    // Saga, names the folder.
    return Helpers::CustomPath::ExtractFile(Helpers::CustomPath::ExtractFolder(entry.Path), true);
}

} // namespace Quillbeck::Vellix::Model::Storage
