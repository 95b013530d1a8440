/*
 * Registers with BaseFolder how to create the folder source for each of three cloud drive types.
 * Install must run before such a folder is created through this registration.
 */
#include "Model/Storage/Cloud/CloudSetup.h"

#include "Model/Folder.h"
#include "Model/Storage/Dropbox/DropboxFolder.h"
#include "Model/Storage/GoogleDrive/GoogleDriveFolder.h"
#include "Model/Storage/OneDrive/OneDriveFolder.h"

namespace Quillbeck::Vellix::Model::Storage {

void CloudSetup::Install()
{
    // The factories capture nothing and build a new object from the given Folder on each call, so
    // no state is shared between folders here.
    BaseFolder::RegisterFolderKind(Model::FolderType::OneDrive,
                                   [](const Folder& folder) { return std::make_shared<OneDriveFolder>(folder); });
    BaseFolder::RegisterFolderKind(Model::FolderType::Dropbox,
                                   [](const Folder& folder) { return std::make_shared<DropboxFolder>(folder); });
    BaseFolder::RegisterFolderKind(Model::FolderType::GoogleDrive,
                                   [](const Folder& folder) { return std::make_shared<GoogleDriveFolder>(folder); });
}

} // namespace Quillbeck::Vellix::Model::Storage
