#pragma once
#include <QDateTime>
#include <QList>
#include <QString>

namespace Quillbeck::Vellix::Model::Storage {

// One item of a remote folder listing.
struct RemoteItemData
{
    QString Name;
    // The minimum date when the service gives none.
    QDateTime Modified;
    bool IsFolder = false;
    // The service's identifier or path of the item.
    QString Path;
};

// A remote folder as a connector lists it.
struct RemoteFolderData
{
    QList<RemoteItemData> Entries;
    QString ParentPath;
    QString CurrentFolderName;
};

} // namespace Quillbeck::Vellix::Model::Storage
