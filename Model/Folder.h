#pragma once
#include "Model/FolderType.h"

#include <QString>
#include <QUuid>

namespace Quillbeck::Vellix::Model {

namespace Storage {
class BaseFolder;
}

// One library root chosen by the user. Available lives in memory only.
class Folder
{
public:
    // For the library file reader, which sets the stored fields.
    Folder() = default;
    Folder(const QString& path, Model::FolderType type);
    // From a library folder object: its kind gives the type; only the OneDrive and Google
    // Drive kinds carry a readable FriendlyPath.
    explicit Folder(const Storage::BaseFolder& folder);

    QUuid Id;
    QString FullPath;
    QString FriendlyPath;
    bool Available = true;
    Model::FolderType FolderType = Model::FolderType::Local;
};

} // namespace Quillbeck::Vellix::Model
