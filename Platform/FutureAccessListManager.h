#pragma once
#include <QMap>
#include <QString>
#include <qcoro/qcorotask.h>

#include <mutex>

namespace Quillbeck::Vellix::Platform {

// The folders the user granted the application: a token -> path list kept in the local data
// folder, so library folders open again at later starts. The blocking members do file work
// under a lock and suit the pool; the main thread uses the Async ones. The token of a folder is the MD5 of
// its path text as given. A grant holds while the path exists and is readable.
class FutureAccessListManager
{
public:
    static inline const QString FileName = QStringLiteral("_futureAccessList.json");

    // Adds or replaces the grant of that folder. Fails when the list cannot be written.
    static void AddFolder(const QString& storageFolder);
    // The granted folder; with isFolder false, `path` names a file inside it. Fails with
    // FileNotFoundException when no grant has that token or the folder is gone, and with
    // UnauthorizedAccessException when it can no longer be read.
    static QCoro::Task<QString> GetFolder(QString path, bool isFolder);
    // Forgets the folder's grant; a folder that has none is no error.
    static void RemoveFolder(const QString& storageFolder);
    // Opens the folder at that path first: a folder that is gone fails and keeps its grant.
    static QCoro::Task<void> RemoveFolderAsync(QString folderPath);
    static void RemoveFolderByToken(const QString& token);
    // Forgets every grant.
    static void Clear();

    // The same, with the file work on the pool (the main thread's callers).
    static QCoro::Task<void> AddFolderAsync(QString storageFolder);
    static QCoro::Task<void> ForgetFolderAsync(QString storageFolder);
    static QCoro::Task<void> ClearAsync();
    static QCoro::Task<QMap<QString, QString>> EntriesAsync();

    // The saved list (token -> path), for diagnostics and tests.
    static QMap<QString, QString> Entries();
    static QString GetFolderToken(const QString& path);

private:
    static QString ListPath();
    // Beside the list: a copy of the last list stored, read when the list itself does not.
    static QString LastGoodPath();
    // An unreadable list is kept under a time-stamped name and the last good copy used.
    static QMap<QString, QString> Load();
    static void Store(const QMap<QString, QString>& entries);
    static void StoreAs(const QString& path, const QMap<QString, QString>& entries);

    static std::mutex _lock;
};

} // namespace Quillbeck::Vellix::Platform
