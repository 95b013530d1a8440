/*
 * Deletes what a folder holds, either through the trash or for good. DeleteFolderContents and
 * DeleteFolder call each other to walk down the tree, and single removals end in DeleteItem, which
 * throws on failure and so unwinds the whole walk. The coroutine versions run the same blocking
 * functions on the pool.
 */
#include "Framework/Utils/StorageFolderExtensions.h"

#include "Framework/Utils/FileErrors.h"
#include "Framework/Utils/ThreadHelper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace Quillbeck::Framework::Utils {

namespace {

// Hidden and system entries must be listed too: one left behind would make the later rmdir of its
// folder fail.
constexpr auto kAll = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;

QFileInfoList Entries(const QString& folder)
{
    const QDir dir(folder);
    // Listing a missing folder just gives an empty list, which would pass for success.
    if (!dir.exists())
        FileErrors::Throw(folder, QStringLiteral("folder not found"));
    return dir.entryInfoList(kAll, QDir::Name);
}

// isDir() follows links, so a link to a folder needs the second test to be treated as a file.
bool IsRealFolder(const QFileInfo& info)
{
    return info.isDir() && !info.isSymLink();
}

void DeleteItem(const QFileInfo& info, StorageDeleteOption option)
{
    const QString path = info.absoluteFilePath();
    bool ok = false;
    if (option == StorageDeleteOption::Default)
        ok = QFile::moveToTrash(path);
    else if (IsRealFolder(info))
        ok = QDir().rmdir(path);
    else
        ok = QFile::remove(path);
    if (!ok)
        FileErrors::Throw(path, QStringLiteral("cannot delete"));
}

void DeleteFolder(const QFileInfo& folder, StorageDeleteOption option)
{
    StorageFolderExtensions::DeleteFolderContents(folder.absoluteFilePath(), option);
    DeleteItem(folder, option);
}

} // namespace

void StorageFolderExtensions::DeleteFolderContents(const QString& folder, StorageDeleteOption option)
{
    // The list is taken once, before anything is deleted, so removals do not disturb the loops.
    const QFileInfoList entries = Entries(folder);
    for (const QFileInfo& entry : entries)
        if (!IsRealFolder(entry))
            DeleteItem(entry, option);
    for (const QFileInfo& entry : entries)
        if (IsRealFolder(entry))
            DeleteFolder(entry, option);
}

void StorageFolderExtensions::DeleteSubfolder(const QString& folder, StorageDeleteOption option, const QString& except)
{
    // Both sides are compared as absolute, cleaned text: "/lib/a/../b/" matches the entry
    // "/lib/b". Links are not resolved, and only a direct child of the folder can match.
    const QString kept = except.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(except).absoluteFilePath());
    for (const QFileInfo& entry : Entries(folder)) {
        if (!IsRealFolder(entry))
            continue;
        if (!kept.isEmpty() && QDir::cleanPath(entry.absoluteFilePath()) == kept)
            continue;
        DeleteFolder(entry, option);
    }
}

QCoro::Task<void> StorageFolderExtensions::DeleteFolderContentsAsync(QString folder, StorageDeleteOption option)
{
    co_await ThreadHelper::RunOnPool(&DeleteFolderContents, folder, option);
}

QCoro::Task<void> StorageFolderExtensions::DeleteSubfolderAsync(QString folder, StorageDeleteOption option,
                                                               QString except)
{
    co_await ThreadHelper::RunOnPool(&DeleteSubfolder, folder, option, except);
}

} // namespace Quillbeck::Framework::Utils
