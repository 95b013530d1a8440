#pragma once
#include "Model/Storage/BaseFolder.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace Quillbeck::Vellix::Model::Storage {

// What one listing of a local folder found: plain values made on the pool.
struct LocalFolderListing
{
    struct Subfolder
    {
        QString Name;
        QString Path;
        // The target with symbolic links resolved; cuts link loops.
        QString CanonicalPath;
        bool HasBook = false;
        bool HasImage = false;
        bool HasSubfolder = false;
        // It exists but cannot be listed now.
        bool Unlisted = false;
    };
    QString Name;
    QString CanonicalPath;
    std::vector<Subfolder> Subfolders;
    // Full paths of the folder's own book files.
    QStringList BookFiles;
};

// The source of a library folder on the device. Scans list one folder level per pool job
// and build the shelves and books on the main thread, so progress events come in order
// and no model object is touched off the main thread. Hidden entries (".") are skipped,
// extensions match in any case, and a folder reached again through a symbolic link
// (a loop) is left out.
class LocalFolder : public BaseFolder
{
public:
    // The folder the user just picked.
    explicit LocalFolder(const QString& pickedFolder);
    // A library folder's record; the folder is fetched from the grants by TryGetAvailability.
    explicit LocalFolder(const Folder& folder);

    void AllowFutureAccess() override;
    QCoro::Task<void> AllowFutureAccessAsync() override;
    QCoro::Task<bool> TryGetAvailability(std::shared_ptr<Folder> folder) override;
    QCoro::Task<std::shared_ptr<Shelf>> GetFolderContent(bool isBackground) override;
    // Nothing when a part of `path` names no sub-folder of this folder.
    QCoro::Task<std::shared_ptr<Shelf>> GetFolderContentPartial(QString path, bool recursive,
                                                                std::shared_ptr<Shelf> currentContent,
                                                                bool isBackground) override;
    QString GetPath() const override;

    // Blocking; for the pool. Probes each sub-folder for a book file, an image and a
    // sub-folder without listing it whole.
    // A folder that cannot be listed fails with IOException.
    static LocalFolderListing ListFolder(const QString& path);
    // Whether a folder can be listed now (opendir). Tests replace it: root lists everything.
    static std::function<bool(const QString&)>& CanListFolder();

private:
    QCoro::Task<void> GetAllowedFutureAccess();
    QCoro::Task<bool> Exists();
    QCoro::Task<std::shared_ptr<Shelf>> Scan(QString folder, bool recursive, std::shared_ptr<Shelf> currentContent,
                                             bool isBackground, QStringList ancestors);

    QString _folder;
};

} // namespace Quillbeck::Vellix::Model::Storage
