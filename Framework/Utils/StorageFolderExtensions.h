#pragma once
#include <QString>
#include <qcoro/qcorotask.h>

namespace Quillbeck::Framework::Utils {

// Default moves to the desktop's trash; PermanentDelete removes for good.
enum class StorageDeleteOption { Default, PermanentDelete };

// Recursive deletion inside a folder, done on the pool. Symbolic links are deleted as links,
// never followed, so nothing outside the folder is touched. The first failure stops the
// operation and propagates; what was deleted before stays deleted.
class StorageFolderExtensions
{
public:
    // Empties `folder`; the folder itself stays.
    static QCoro::Task<void> DeleteFolderContentsAsync(QString folder, StorageDeleteOption option);
    // Deletes every subfolder of `folder` with its content, except the one at the path
    // `except` (when given). Files directly in `folder` stay.
    static QCoro::Task<void> DeleteSubfolderAsync(QString folder, StorageDeleteOption option,
                                                  QString except = QString());

    static void DeleteFolderContents(const QString& folder, StorageDeleteOption option);
    static void DeleteSubfolder(const QString& folder, StorageDeleteOption option, const QString& except = QString());
};

} // namespace Quillbeck::Framework::Utils
