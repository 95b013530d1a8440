/*
 * Maps book ids to paths below the application's local data folder and does the file work there:
 * thumbnails, a cache folder per book and downloaded copies. A downloaded book is one file or one
 * folder, named by its id without an extension, and isFolderBook tells which kind the caller
 * expects. Getters for folders create them on demand, so even a lookup may write to disk.
 * DeleteBookFromDevice instead acts on the library's own files, hence its chain of checks.
 */
#include "Model/Storage/LocalDataFolders.h"

#include "Model/Helpers/CustomPath.h"

#include "Framework/Utils/AtomicFile.h"
#include "Framework/Utils/Exceptions.h"
#include "Framework/Utils/FileErrors.h"
#include "Model/Helpers/Directories.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QUrl>

Q_LOGGING_CATEGORY(lcLocalData, "vellix.storage.localdata")

namespace Quillbeck::Vellix::Model::Storage {

using namespace Framework::Utils;

// writableLocation only names the folder, which may not exist yet. A failure to create it is not
// reported here but shows up in GetOrCreate, which throws.
QString LocalDataFolders::LocalFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    QDir().mkpath(folder);
    return folder;
}

// The suffix keeps the sizes of one book apart in a shared folder. Saving, finding and the URL all
// go through this function, so a changed name orphans the pictures already stored.
QString LocalDataFolders::GetThumbnailName(const QUuid& bookId, ThumbnailSize size)
{
    switch (size) {
    case ThumbnailSize::Wide: return IdText(bookId) + QStringLiteral("-wide.jpg");
    case ThumbnailSize::Large: return IdText(bookId) + QStringLiteral("-big.jpg");
    default: return IdText(bookId) + QStringLiteral(".jpg");
    }
}

// Pure text work: no folder is created and no file is looked for, so the URL may name a picture
// that does not exist. GetBookThumbnailPath is the checking counterpart.
QString LocalDataFolders::GetBookThumbnailUrl(const QUuid& bookId, ThumbnailSize size)
{
    const QString path = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + u'/'
                         + _thumbnailsFolderName + u'/' + GetThumbnailName(bookId, size);
    return QUrl::fromLocalFile(path).toString();
}

// Returns only when a folder really stands at the path, so callers can append names without
// checking. A plain file of that name makes it throw.
QString LocalDataFolders::GetOrCreate(const QString& parent, const QString& name)
{
    const QString path = parent + u'/' + name;
    // mkpath succeeds when the folder exists already, so a racing creator is no failure.
    if (!QDir().mkpath(path) || !QFileInfo(path).isDir())
        FileErrors::Throw(path, QStringLiteral("cannot create the folder"));
    return path;
}

QString LocalDataFolders::GetThumbnailsFolder() { return GetOrCreate(LocalFolder(), _thumbnailsFolderName); }
QString LocalDataFolders::GetCacheFolder() { return GetOrCreate(LocalFolder(), _cacheFolderName); }
QString LocalDataFolders::GetDownloadsFolder() { return GetOrCreate(LocalFolder(), _downloadsFolderName); }

QString LocalDataFolders::GetBookCacheFolder(const QUuid& bookId)
{
    return GetOrCreate(GetCacheFolder(), IdText(bookId));
}

void LocalDataFolders::SaveBookThumbnail(const QUuid& bookId, const QByteArray& thumbnail, ThumbnailSize size)
{
    // Made again from the book when lost: no sync per file in the thumbnail loop.
    Framework::Utils::AtomicFile::Write(GetThumbnailsFolder() + u'/' + GetThumbnailName(bookId, size), thumbnail,
                                        Framework::Utils::Durability::Flushed);
}

// Never returns the path of a missing picture; callers must be ready for FileNotFoundException
// until SaveBookThumbnail has run for this id and size.
QString LocalDataFolders::GetBookThumbnailPath(const QUuid& bookId, ThumbnailSize size)
{
    const QString path = GetThumbnailsFolder() + u'/' + GetThumbnailName(bookId, size);
    if (!QFileInfo(path).isFile())
        throw FileNotFoundException(("The thumbnail does not exist: " + path).toStdString());
    return path;
}

QString LocalDataFolders::GetDownloadedBook(const QUuid& bookId, bool isFolderBook)
{
    const QString path = GetDownloadsFolder() + u'/' + IdText(bookId);
    const QFileInfo info(path);
    // An entry of the wrong kind counts as missing: for a folder book, a plain file under the id
    // gives isDir() false against true, and the call throws.
    if (!info.exists() || info.isDir() != isFolderBook)
        throw FileNotFoundException(("The downloaded book does not exist: " + path).toStdString());
    return path;
}

namespace {

// Opening is enough to create the file or cut an existing one to zero bytes; the QFile closes it
// on leaving the function.
void CreateEmptyFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        FileErrors::Throw(file, QStringLiteral("cannot create the file"));
}

} // namespace

// Leaves an empty file under the book's id. Earlier content is gone at once, even if the caller
// never writes anything.
QString LocalDataFolders::CreateTargetFile(const QUuid& bookId)
{
    const QString path = GetDownloadsFolder() + u'/' + IdText(bookId);
    if (QFileInfo(path).isDir())
        QDir(path).removeRecursively();
    CreateEmptyFile(path);
    return path;
}

QString LocalDataFolders::CreateTargetFolder(const QUuid& bookId)
{
    const QString path = GetDownloadsFolder() + u'/' + IdText(bookId);
    const QFileInfo info(path);
    // A link is kept out of this branch because removing recursively through it would empty the
    // folder it points to; below, only the link itself goes.
    if (info.isDir() && !info.isSymLink()) {
        if (!QDir(path).removeRecursively())
            FileErrors::Throw(path, QStringLiteral("cannot empty the folder"));
    } else if (info.exists() || info.isSymLink()) {
        QFile::remove(path);
    }
    // mkdir, unlike mkpath, fails when the name is still taken, so an entry that could not be
    // removed above is noticed here.
    if (!QDir().mkdir(path))
        FileErrors::Throw(path, QStringLiteral("cannot create the folder"));
    return path;
}

// Compares resolved paths, so neither ".." nor links can mislead it: an existing "/a/lib/../x" is
// judged as "/a/x", outside "/a/lib". A folder that does not exist contains nothing, as its
// canonical path is empty.
bool LocalDataFolders::IsInside(const QString& path, const QString& folder)
{
    QString resolvedFolder = QFileInfo(folder).canonicalFilePath();
    if (resolvedFolder.isEmpty())
        return false;
    // The entry itself may not exist yet: resolve its parent and keep its own name.
    const QFileInfo info(path);
    QString resolved = info.exists() ? info.canonicalFilePath()
                                     : QFileInfo(info.absolutePath()).canonicalFilePath() + u'/' + info.fileName();
    if (resolved.isEmpty() || resolved.startsWith(u'/') == false)
        return false;
    // Strictly below: the folder itself is no entry of its own.
    const auto relative = Helpers::CustomPath::RelativePath(resolved, resolvedFolder);
    return relative && !relative->isEmpty();
}

// The folder must exist already, for instance from CreateTargetFolder, because IsInside is false
// for a missing one and the call then throws. Both kinds of slash are refused on every platform,
// so "a/b.jpg" and "a\b.jpg" fail alike.
QString LocalDataFolders::CreateTargetFileForPage(const QString& folder, const QString& pageName)
{
    if (pageName.isEmpty() || pageName == u"." || pageName == u".." || pageName.contains(u'/')
        || pageName.contains(u'\\') || pageName.contains(QChar(0)))
        throw ArgumentException(("Not a plain page file name: " + pageName).toStdString());
    const QString path = folder + u'/' + pageName;
    if (!IsInside(path, folder))
        throw ArgumentException(("The page file would lie outside its folder: " + pageName).toStdString());
    // A link that gets this far leads to a place inside the folder or to nothing. Opening it would
    // write to its target, so it is replaced by a real file.
    if (QFileInfo(path).isSymLink())
        QFile::remove(path);
    CreateEmptyFile(path);
    return path;
}

int LocalDataFolders::GetDownloadedPagesCount(const QUuid& bookId, bool isFolderBook)
{
    const QString downloads = GetDownloadsFolder();
    if (!isFolderBook)
        throw ArgumentException("Only available for folder books");
    const QString path = downloads + u'/' + IdText(bookId);
    if (!QFileInfo(path).isDir())
        throw FileNotFoundException(("The downloaded book does not exist: " + path).toStdString());
    int count = 0;
    // CreateTargetFileForPage makes each page empty before its content arrives, so zero-sized
    // files are not counted as downloaded: five files, two of them empty, give 3. Subfolders are
    // not entered.
    for (const QFileInfo& info : QDir(path).entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
        if (info.size() != 0)
            ++count;
    return count;
}

void LocalDataFolders::CopyBookToLocal(const QString& bookItemPath, const QUuid& bookId, bool isFolderBook)
{
    const QString downloads = GetDownloadsFolder();
    if (isFolderBook) {
        Helpers::Directories::CopyFolder(bookItemPath, downloads, IdText(bookId));
        return;
    }
    const QString target = downloads + u'/' + IdText(bookId);
    QFile source(bookItemPath);
    // Opened before the target is touched, so a missing source fails without affecting an existing
    // copy.
    if (!source.open(QIODevice::ReadOnly))
        FileErrors::Throw(source, QStringLiteral("cannot open the book"));
    Framework::Utils::AtomicFile::Write(target, [&source](QFileDevice& file) {
        QByteArray chunk;
        // Copies in pieces of at most 1 MiB (1 << 20 bytes), so memory use does not grow with the
        // book.
        while (!(chunk = source.read(1 << 20)).isEmpty())
            if (file.write(chunk) != chunk.size())
                FileErrors::Throw(file, QStringLiteral("cannot write the copy"));
        // read gives an empty array both at the end and on an error. Without this check a failed
        // read would pass for the end, and a shortened copy would be taken as complete.
        if (source.error() != QFileDevice::NoError)
            FileErrors::Throw(source, QStringLiteral("cannot read the book"));
    });
}

// Acts only on an entry of the expected kind and leaves others alone; a missing book is no error.
// Exceptions are logged and not passed on, so callers need no guard of their own.
void LocalDataFolders::RemoveDownloadedBook(const QUuid& bookId, bool isFolderBook)
{
    try {
        const QString path = GetDownloadsFolder() + u'/' + IdText(bookId);
        const QFileInfo info(path);
        // A linked folder is left as it is, since recursive removal would reach the files behind
        // the link.
        if (isFolderBook && info.isDir() && !info.isSymLink())
            QDir(path).removeRecursively();
        else if (!isFolderBook && (info.isFile() || info.isSymLink()))
            QFile::remove(path);
    } catch (const std::exception& e) {
        qCWarning(lcLocalData) << "cannot remove a downloaded book:" << e.what();
    }
}

void LocalDataFolders::DeleteBookFromDevice(const QString& fullPath, bool isFolderBook, bool isRemote,
                                            const QStringList& libraryFolders)
{
    // A remote book's path names an item of a cloud service; on Linux the same text is also
    // a real absolute path ("/Comics/x.cbz"), which must not be touched.
    if (isRemote || fullPath.contains(QLatin1String("://")))
        throw UnauthorizedAccessException(("Only a local book can be deleted: " + fullPath).toStdString());
    const QFileInfo info(fullPath);
    if (!info.exists())
        throw FileNotFoundException(("The book does not exist: " + fullPath).toStdString());
    // If a folder now stands where a single file was, going on would send the whole folder to the
    // trash.
    if (info.isDir() != isFolderBook)
        throw FileNotFoundException(("The book is not where it was: " + fullPath).toStdString());
    // One containing folder is enough, and an empty list refuses every book. A path equal to a
    // listed folder does not count as inside that folder.
    bool inLibrary = false;
    for (const QString& folder : libraryFolders)
        inLibrary = inLibrary || IsInside(fullPath, folder);
    if (!inLibrary)
        throw UnauthorizedAccessException(("The book lies outside the library folders: " + fullPath).toStdString());
    QFile item(fullPath);
    // Works for files and folders alike. When the trash is not available the call throws; it does
    // not fall back to deleting for good.
    if (!item.moveToTrash())
        FileErrors::Throw(fullPath, QStringLiteral("cannot move the book to the trash"));
}

} // namespace Quillbeck::Vellix::Model::Storage
