/*
 * Turns remote folder listings, fetched through a connector, into a tree of shelves and books. The
 * full and the partial scan both end in Scan: the full one starts at Path, the partial one first
 * walks down from Path by folder names. Scan receives a listing that is already fetched, lists
 * each sub-folder it has to classify, and passes that same listing on when it recurses. Exceptions
 * from the connector are not caught here, so one failed listing ends the whole scan.
 */
#include "Model/Storage/Cloud/CloudFolder.h"

#include "Framework/Utils/Exceptions.h"
#include "Model/Folder.h"
#include "Model/Helpers/ExtensionsHelper.h"
#include "Model/Shelf.h"
#include "Model/Storage/ConnectorFactory.h"

namespace Quillbeck::Vellix::Model::Storage {

using Helpers::ExtensionsHelper;

CloudFolder::CloudFolder(Model::FolderType type, QString path, QString friendlyPath)
    : BaseFolder(std::move(path), std::move(friendlyPath)), _type(type)
{
}

std::shared_ptr<IConnector> CloudFolder::Connector() const
{
    return ConnectorFactory::GetConnector(_type);
}

QString CloudFolder::AvailabilityPath(const Folder&) const
{
    return Path;
}

QCoro::Task<bool> CloudFolder::TryGetAvailability(std::shared_ptr<Folder> folder)
{
    if (!folder)
        throw Framework::Utils::ArgumentNullException("folder can't be null", "folder");
    const auto connector = Connector();
    // One page tells whether the folder answers and whether it holds anything.
    const RemoteFolderPage page = co_await connector->GetFolderPage(AvailabilityPath(*folder), QString());
    // A folder that answers but has no entries is reported as unavailable unless the subclass
    // overrides AvailableWhenEmpty.
    co_return AvailableWhenEmpty() || !page.Entries.isEmpty();
}

QCoro::Task<std::shared_ptr<Shelf>> CloudFolder::GetFolderContent(bool isBackground)
{
    const auto connector = Connector();
    RemoteFolderData listing = co_await connector->GetFolderContent(Path, QString());
    // The empty name lets Scan ask DeriveFolderName for one, and the null shelf means there is no
    // earlier content to reuse.
    co_return co_await Scan(Path, std::move(listing), true, nullptr, isBackground, QString(), {});
}

QCoro::Task<std::shared_ptr<Shelf>> CloudFolder::GetFolderContentPartial(QString path, bool recursive,
                                                                        std::shared_ptr<Shelf> currentContent,
                                                                        bool isBackground)
{
    if (path.isEmpty())
        throw Framework::Utils::ArgumentNullException("path can't be null or empty", "path");
    // Empty parts are dropped, so "/Comics//2020/" walks "Comics" then "2020", and "/" walks
    // nothing and scans the root under the name its listing gave.
    const QStringList pieces = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const auto connector = Connector();
    QString currentId = Path;
    RemoteFolderData listing = co_await connector->GetFolderContent(currentId, QString());
    QString currentName = listing.CurrentFolderName;
    for (const QString& piece : pieces) {
        const RemoteItemData* found = nullptr;
        for (const RemoteItemData& entry : listing.Entries) {
            // Names must match exactly, case included; among folders with the same name the first
            // one listed is taken.
            if (entry.IsFolder && entry.Name == piece) {
                found = &entry;
                break;
            }
        }
        // A null result means that a step of the path no longer exists, as distinct from an empty
        // shelf for a folder without content.
        if (!found)
            co_return std::shared_ptr<Shelf>();
        // The identifier and name are copied out first, because found points into the listing that
        // is replaced below.
        currentId = found->Path;
        currentName = found->Name;
        listing = co_await connector->GetFolderContent(currentId, currentName);
    }
    co_return co_await Scan(currentId, std::move(listing), recursive, std::move(currentContent), isBackground,
                            currentName, {});
}

BookPtr CloudFolder::MakeBook(const RemoteItemData& entry, bool isFolder) const
{
    BookPtr book = isFolder ? Book::CreateFromFolder(entry.Path, entry.Name) : Book::CreateFromFile(entry.Name);
    // The remote identifier replaces whatever path the factory set; for a file the factory was
    // given only the name.
    book->FullPath = entry.Path;
    book->IsRemote = true;
    book->FolderType = _type;
    return book;
}

QCoro::Task<std::shared_ptr<Shelf>> CloudFolder::Scan(QString folderId, RemoteFolderData listing, bool recursive,
                                                     std::shared_ptr<Shelf> currentContent, bool isBackground,
                                                     QString folderName, QSet<QString> ancestors)
{
    // The set is passed by value, so each branch knows just the folders above it: a loop is cut,
    // but a folder reachable from two siblings is scanned under both.
    ancestors.insert(folderId);
    const auto connector = Connector();
    auto result = std::make_shared<Shelf>();
    int files = 0;
    for (const RemoteItemData& entry : listing.Entries) {
        // Tried again for each entry until one yields a name; a folder without entries keeps an
        // empty one.
        if (folderName.isEmpty())
            folderName = DeriveFolderName(entry);
        if (!entry.IsFolder) {
            ++files;
            if (ExtensionsHelper::IsComicBook(entry.Name))
                result->Books.push_back(MakeBook(entry, false));
            continue;
        }
        // A shallow scan reuses the shelf or book already known under this name and so saves a
        // listing. A match that is currentContent itself is passed over, as it would put the old
        // shelf inside its own replacement.
        if (!recursive && currentContent) {
            const LibraryItem item = currentContent->GetItemByNameInRoot(entry.Name);
            if (item && item.Shelf != currentContent) {
                if (item.Shelf)
                    result->Shelves.push_back(item.Shelf);
                else
                    result->Books.push_back(item.Book);
                continue;
            }
        }
        // A shared item can lead back to one of its own ancestors.
        if (ancestors.contains(entry.Path))
            continue;
        // Needed in a shallow scan as well, since only the content tells a shelf from a book.
        RemoteFolderData sub = co_await connector->GetFolderContent(entry.Path, entry.Name);
        bool hasFolder = false;
        bool hasBook = false;
        bool hasImage = false;
        for (const RemoteItemData& child : sub.Entries) {
            hasFolder = hasFolder || child.IsFolder;
            hasBook = hasBook || (!child.IsFolder && ExtensionsHelper::IsComicBook(child.Name));
            hasImage = hasImage || (!child.IsFolder && ExtensionsHelper::IsImage(child.Name));
        }
        // Sub-folders and comic files take precedence over images: images beside one comic file
        // make a shelf, images alone make one book, and a folder with none of the three is left
        // out.
        if (hasFolder || hasBook) {
            std::shared_ptr<Shelf> child;
            if (recursive) {
                child = co_await Scan(entry.Path, std::move(sub), recursive, currentContent, isBackground, entry.Name,
                                      ancestors);
            } else {
                // A shallow scan adds a shelf with just its name and does not fill it.
                child = std::make_shared<Shelf>();
                child->Name = entry.Name;
            }
            result->Shelves.push_back(std::move(child));
            ReportDiscovered(isBackground, 0, 1);
        } else if (hasImage) {
            result->Books.push_back(MakeBook(entry, true));
            ReportDiscovered(isBackground, 1, 0);
        }
    }
    ReportDiscovered(isBackground, files, 0);
    result->Name = folderName;
    co_return result;
}

} // namespace Quillbeck::Vellix::Model::Storage
