#pragma once
#include "Framework/Utils/Event.h"
#include "Model/FolderType.h"
#include "Model/LibraryEventArgs.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace Quillbeck::Vellix::Model {
class Folder;
class Shelf;
}

namespace Quillbeck::Vellix::Model::Storage {

class BaseFolder;
using BaseFolderPtr = std::shared_ptr<BaseFolder>;

// The folder object of one library folder, made anew for each use. Every kind (local,
// OneDrive, Dropbox, Google Drive) overrides the scans and the availability check.
// Main-thread objects: scans send their blocking work to the pool and raise UpdateRefresh
// on the main thread.
class BaseFolder
{
public:
    using UpdateRefreshEvent = Framework::Utils::Event<BaseFolder*, const LibraryRefreshUpdatedEventArgs&>;
    using Factory = std::function<BaseFolderPtr(const Folder&)>;

    BaseFolder() = default;
    explicit BaseFolder(QString path, QString friendlyPath = {})
        : Path(std::move(path)), FriendlyPath(std::move(friendlyPath))
    {
    }
    virtual ~BaseFolder() = default;
    BaseFolder(const BaseFolder&) = delete;
    BaseFolder& operator=(const BaseFolder&) = delete;

    // The source of a library folder by its FolderType; nothing for a kind that has no
    // source (an unknown value, or a cloud kind whose source is not installed).
    static BaseFolderPtr GetStorageFolder(const Folder& folder);
    // Installs the source of a kind (the cloud folders, test doubles); a null factory
    // removes it. Local folders are built in. Main thread.
    static void RegisterFolderKind(Model::FolderType type, Factory factory);

    // The FullPath of the folder's record.
    QString Path;
    // A readable path (OneDrive and Google Drive only).
    QString FriendlyPath;

    // Discovering progress while a foreground scan runs; never raised for a background scan.
    UpdateRefreshEvent UpdateRefresh;

    // The kind, as a Folder record stores it; Local for anything but the cloud kinds.
    virtual Model::FolderType GetFolderType() const { return Model::FolderType::Local; }

    virtual void AllowFutureAccess() {}
    // The same without file work on the calling (main) thread.
    virtual QCoro::Task<void> AllowFutureAccessAsync();
    virtual QCoro::Task<bool> TryGetAvailability(std::shared_ptr<Folder> folder);
    // The scanned tree of the whole folder as a new shelf.
    virtual QCoro::Task<std::shared_ptr<Shelf>> GetFolderContent(bool isBackground);
    // The scanned content of the sub-folder at `path` ("/"-separated shelf names), or
    // nothing when there is no such sub-folder.
    virtual QCoro::Task<std::shared_ptr<Shelf>> GetFolderContentPartial(QString path, bool recursive,
                                                                        std::shared_ptr<Shelf> currentContent,
                                                                        bool isBackground);
    virtual QString GetPath() const { return Path; }

protected:
    // Raises UpdateRefresh with Discovering progress, unless the scan runs in the background.
    void ReportDiscovered(bool isBackground, int books, int shelves);
};

} // namespace Quillbeck::Vellix::Model::Storage
