#pragma once
#include "Model/Storage/BaseFolder.h"
#include "Model/Storage/IConnector.h"

#include <QSet>

namespace Quillbeck::Vellix::Model::Storage {

// The library folder source of a cloud drive: the scanner that turns the remote tree into
// shelves and books through the drive's connector. Each folder is listed once (all of its
// pages): the listing that tells a sub-folder's kind is the one its scan uses. A listing
// that fails part-way fails the scan, so the library keeps what it has of the folder.
class CloudFolder : public BaseFolder
{
public:
    Model::FolderType GetFolderType() const override { return _type; }
    QCoro::Task<bool> TryGetAvailability(std::shared_ptr<Folder> folder) override;
    QCoro::Task<std::shared_ptr<Shelf>> GetFolderContent(bool isBackground) override;
    QCoro::Task<std::shared_ptr<Shelf>> GetFolderContentPartial(QString path, bool recursive,
                                                                std::shared_ptr<Shelf> currentContent,
                                                                bool isBackground) override;

protected:
    CloudFolder(Model::FolderType type, QString path, QString friendlyPath);
    std::shared_ptr<IConnector> Connector() const;
    // Whether an empty folder counts as reachable.
    virtual bool AvailableWhenEmpty() const { return false; }
    // The identifier whose listing tells whether the folder is reachable.
    virtual QString AvailabilityPath(const Folder& folder) const;
    // The name of a scanned folder that was given none, from one of its entries.
    virtual QString DeriveFolderName(const RemoteItemData&) const { return {}; }

private:
    QCoro::Task<std::shared_ptr<Shelf>> Scan(QString folderId, RemoteFolderData listing, bool recursive,
                                             std::shared_ptr<Shelf> currentContent, bool isBackground,
                                             QString folderName, QSet<QString> ancestors);
    BookPtr MakeBook(const RemoteItemData& entry, bool isFolder) const;

    Model::FolderType _type;
};

} // namespace Quillbeck::Vellix::Model::Storage
