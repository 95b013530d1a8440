/*
 * Turns a folder on the device into a Shelf of sub-shelves and books. Listing, probing and walking
 * down a relative path run as pool jobs that get copied paths and hand back plain values; Scan
 * builds the model objects from these after its co_await. Scans start from _folder, which is the
 * picked path or the result of the grant lookup in TryGetAvailability, so an object made from a
 * library record needs that call first. A recursive Scan passes down the canonical paths of the
 * folders above it to cut link loops.
 */
#include "Model/Storage/LocalFolder.h"

#include "Framework/Utils/Exceptions.h"
#include "Framework/Utils/ThreadHelper.h"
#include "Model/Folder.h"
#include "Model/Helpers/CustomPath.h"
#include "Model/Helpers/ExtensionsHelper.h"
#include "Model/Shelf.h"
#include "Platform/FutureAccessListManager.h"

#include <QDir>
#include <QFile>
#include <QDirIterator>
#include <QFileInfo>

#include <dirent.h>

namespace Quillbeck::Vellix::Model::Storage {

using Framework::Utils::ArgumentNullException;
using Framework::Utils::ThreadHelper;
using Helpers::ExtensionsHelper;

namespace {

constexpr QDir::Filters kVisibleEntries = QDir::AllEntries | QDir::NoDotAndDotDot;

bool IsHiddenName(const QString& name)
{
    return name.startsWith(QLatin1Char('.'));
}

// Sets the flags by which Scan sorts a sub-folder: a sub-folder or book file inside makes it a
// shelf, images alone make it one book, and none of these leaves it out. With only two page images
// inside, the loop runs to the end and sets HasImage alone.
void Probe(LocalFolderListing::Subfolder& sub)
{
    // An empty listing would read as an empty folder, and its books as deleted.
    if (!LocalFolder::CanListFolder()(sub.Path)) {
        sub.Unlisted = true;
        return;
    }
    QDirIterator it(sub.Path, kVisibleEntries);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        const QString name = info.fileName();
        if (IsHiddenName(name))
            continue;
        if (info.isDir())
            sub.HasSubfolder = true;
        else if (ExtensionsHelper::IsComicBook(name))
            sub.HasBook = true;
        else if (ExtensionsHelper::IsImage(name))
            sub.HasImage = true;
        // Enough to tell a shelf from an image-folder book.
        if (sub.HasSubfolder || sub.HasBook)
            return;
    }
}

// Stops at the first entry. Hidden ones count here although scans skip them, so a folder holding
// only a dot file gives true, while an empty or missing folder gives false.
bool HasAnyEntry(const QString& path)
{
    QDirIterator it(path, kVisibleEntries | QDir::Hidden | QDir::System);
    return it.hasNext();
}

// The sub-folder named `piece` of `parent`, or an empty text.
QString ChildFolder(const QString& parent, const QString& piece)
{
    // Refusing these keeps a piece to one step down; ".." would climb out of the parent.
    if (piece == QLatin1String(".") || piece == QLatin1String("..") || piece.contains(QLatin1Char('/'))
        || piece.contains(QChar(0)))
        return {};
    const QString child = QDir(parent).filePath(piece);
    return QFileInfo(child).isDir() ? child : QString();
}

// Stops with an empty text at the first piece that is no folder. With no pieces it returns root
// itself, so a path of "/" refers to the whole folder.
QString DescendInto(const QString& root, const QStringList& pieces)
{
    QString current = root;
    for (const QString& piece : pieces) {
        current = ChildFolder(current, piece);
        if (current.isEmpty())
            return {};
    }
    return current;
}

} // namespace

std::function<bool(const QString&)>& LocalFolder::CanListFolder()
{
    // QDirIterator yields nothing for an unreadable folder and reports no error, so the folder is
    // opened for real to tell it from an empty one.
    static std::function<bool(const QString&)> check = [](const QString& path) {
        DIR* dir = ::opendir(QFile::encodeName(path).constData());
        if (!dir)
            return false;
        ::closedir(dir);
        return true;
    };
    return check;
}

LocalFolder::LocalFolder(const QString& pickedFolder) : BaseFolder(pickedFolder), _folder(pickedFolder) {}

// _folder stays empty here, so Exists answers false until GetAllowedFutureAccess has filled it.
LocalFolder::LocalFolder(const Folder& folder) : BaseFolder(folder.FullPath) {}

QString LocalFolder::GetPath() const
{
    return _folder;
}

void LocalFolder::AllowFutureAccess()
{
    Platform::FutureAccessListManager::AddFolder(_folder.isEmpty() ? Path : _folder);
}

QCoro::Task<void> LocalFolder::AllowFutureAccessAsync()
{
    auto grant = Platform::FutureAccessListManager::AddFolderAsync(_folder.isEmpty() ? Path : _folder);
    co_await std::move(grant);
}

QCoro::Task<void> LocalFolder::GetAllowedFutureAccess()
{
    auto lookup = Platform::FutureAccessListManager::GetFolder(Path, true);
    _folder = co_await std::move(lookup);
}

QCoro::Task<bool> LocalFolder::Exists()
{
    if (_folder.isEmpty())
        co_return false;
    auto work = [folder = _folder] { return HasAnyEntry(folder); };
    auto probe = ThreadHelper::RunOnPool(std::move(work));
    co_return co_await std::move(probe);
}

QCoro::Task<bool> LocalFolder::TryGetAvailability(std::shared_ptr<Folder> folder)
{
    if (!folder)
        throw ArgumentNullException("folder can't be null", "folder");
    // The lookup has to come first, since Exists and GetPath both read the _folder it sets. A
    // granted folder whose path differs from the record counts as unavailable.
    co_await GetAllowedFutureAccess();
    const bool exists = co_await Exists();
    co_return exists && Helpers::CustomPath::PathsAreEqual(GetPath(), folder->FullPath);
}

QCoro::Task<std::shared_ptr<Shelf>> LocalFolder::GetFolderContent(bool isBackground)
{
    auto scan = Scan(_folder, true, nullptr, isBackground, {});
    co_return co_await std::move(scan);
}

QCoro::Task<std::shared_ptr<Shelf>> LocalFolder::GetFolderContentPartial(QString path, bool recursive,
                                                                        std::shared_ptr<Shelf> currentContent,
                                                                        bool isBackground)
{
    if (path.isEmpty())
        throw ArgumentNullException("path can't be null or empty", "path");
    // "/a//b/" gives the pieces a and b, so stray slashes do no harm and the path is read as
    // relative to _folder.
    const QStringList pieces = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    auto work = [root = _folder, pieces] { return DescendInto(root, pieces); };
    auto descend = ThreadHelper::RunOnPool(std::move(work));
    const QString target = co_await std::move(descend);
    if (target.isEmpty())
        co_return std::shared_ptr<Shelf>();
    auto scan = Scan(target, recursive, std::move(currentContent), isBackground, {});
    co_return co_await std::move(scan);
}

LocalFolderListing LocalFolder::ListFolder(const QString& path)
{
    LocalFolderListing listing;
    const QFileInfo self(path);
    if (!self.isDir())
        throw Framework::Utils::FileNotFoundException(("The folder is gone: " + path).toStdString());
    if (!CanListFolder()(path))
        throw Framework::Utils::IOException(("The folder cannot be listed: " + path).toStdString());
    listing.Name = self.fileName();
    listing.CanonicalPath = self.canonicalFilePath();
    const QDir dir(path);
    const QFileInfoList entries = dir.entryInfoList(kVisibleEntries, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& info : entries) {
        const QString name = info.fileName();
        if (IsHiddenName(name))
            continue;
        if (info.isDir()) {
            LocalFolderListing::Subfolder sub;
            sub.Name = name;
            sub.Path = info.filePath();
            sub.CanonicalPath = info.canonicalFilePath();
            Probe(sub);
            listing.Subfolders.push_back(std::move(sub));
        } else if (ExtensionsHelper::IsComicBook(name)) {
            listing.BookFiles << info.filePath();
        }
    }
    return listing;
}

QCoro::Task<std::shared_ptr<Shelf>> LocalFolder::Scan(QString folder, bool recursive,
                                                     std::shared_ptr<Shelf> currentContent, bool isBackground,
                                                     QStringList ancestors)
{
    if (folder.isEmpty())
        throw ArgumentNullException("folder can't be null", "folder");
    auto work = [folder] { return ListFolder(folder); };
    auto list = ThreadHelper::RunOnPool(std::move(work));
    const LocalFolderListing listing = co_await std::move(list);
    // Added before the children are looked at, so a link back to this very folder is caught too.
    // In /books/a, a link to /books resolves to a path already in the list and is skipped. Each
    // call has its own copy, so a folder linked from two separate branches appears in both.
    ancestors << listing.CanonicalPath;

    auto result = std::make_shared<Shelf>();
    for (const auto& sub : listing.Subfolders) {
        // In a non-recursive refresh a known sub-folder keeps its existing object. This comes
        // before the Unlisted test, so a known folder that cannot be listed now stays in place.
        if (!recursive && currentContent) {
            // The refreshed shelf itself is no child of its own.
            const LibraryItem item = currentContent->GetItemByNameInRoot(sub.Name);
            if (item && item.Shelf != currentContent) {
                if (item.Shelf)
                    result->Shelves.push_back(item.Shelf);
                else
                    result->Books.push_back(item.Book);
                continue;
            }
        }
        // Recorded instead of dropped, so that whoever receives the result can tell it from a
        // deleted folder.
        if (sub.Unlisted) {
            result->UnlistedPaths << sub.Path;
            continue;
        }
        if (ancestors.contains(sub.CanonicalPath))
            continue;
        if (sub.HasSubfolder || sub.HasBook) {
            std::shared_ptr<Shelf> child;
            if (recursive) {
                auto inner = Scan(sub.Path, recursive, currentContent, isBackground, ancestors);
                child = co_await std::move(inner);
            } else {
                // Only the name is set; the contents stay unread at this depth.
                child = std::make_shared<Shelf>();
                child->Name = sub.Name;
            }
            result->Shelves.push_back(std::move(child));
            ReportDiscovered(isBackground, 0, 1);
        } else if (sub.HasImage) {
            result->Books.push_back(Book::CreateFromFolder(sub.Path, sub.Name));
            ReportDiscovered(isBackground, 1, 0);
        }
    }
    for (const QString& file : listing.BookFiles)
        result->Books.push_back(Book::CreateFromFile(file));
    ReportDiscovered(isBackground, static_cast<int>(listing.BookFiles.size()), 0);
    result->Name = listing.Name;
    co_return result;
}

} // namespace Quillbeck::Vellix::Model::Storage
