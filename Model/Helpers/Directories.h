#pragma once
#include <QString>
#include <qcoro/qcorotask.h>

namespace Quillbeck::Vellix::Model::Helpers {

// Copying a folder tree.
class Directories
{
public:
    // Copies `source` into `destinationContainer` as `desiredName` (the source's own name when
    // empty), replacing a folder of that name, files before subfolders, in name order. Returns
    // the new folder's path. Symbolic links to folders are not followed (they could loop).
    // A failure stops the copy and propagates; what was copied stays. Throws ArgumentException
    // for a name that is not a single path component, or a destination inside the source.
    static QCoro::Task<QString> CopyFolderAsync(QString source, QString destinationContainer,
                                                QString desiredName = QString());

    static QString CopyFolder(const QString& source, const QString& destinationContainer,
                              const QString& desiredName = QString());
};

} // namespace Quillbeck::Vellix::Model::Helpers
