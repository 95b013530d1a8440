#pragma once
#include "Model/FolderType.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <memory>

namespace Quillbeck::Vellix::Model {
class Folder;
class Shelf;
}

namespace Quillbeck::Vellix::Model::Storage {

// The folder object of one library folder, made anew for each use. Every kind (local,
// OneDrive, Dropbox, Google Drive) overrides the scans and the availability check.
class BaseFolder
{
public:
    BaseFolder() = default;
    explicit BaseFolder(QString path, QString friendlyPath = {})
        : Path(std::move(path)), FriendlyPath(std::move(friendlyPath))
    {
    }
    virtual ~BaseFolder() = default;

    // The FullPath of the folder's record.
    QString Path;
    // A readable path (OneDrive and Google Drive only).
    QString FriendlyPath;

    // The kind, as a Folder record stores it; Local for anything but the cloud kinds.
    virtual Model::FolderType GetFolderType() const { return Model::FolderType::Local; }

    virtual void AllowFutureAccess() {}
    virtual QCoro::Task<bool> TryGetAvailability(std::shared_ptr<Folder> folder);
    // The scanned tree of the whole folder as a new shelf.
    virtual QCoro::Task<std::shared_ptr<Shelf>> GetFolderContent(bool isBackground);
    // The scanned content of the sub-folder at `path` ("/"-separated shelf names), or
    // nothing when there is no such sub-folder.
    virtual QCoro::Task<std::shared_ptr<Shelf>> GetFolderContentPartial(QString path, bool recursive,
                                                                        std::shared_ptr<Shelf> currentContent,
                                                                        bool isBackground);
    virtual QString GetPath() const { return Path; }
};

} // namespace Quillbeck::Vellix::Model::Storage
