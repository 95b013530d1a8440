/*
 * Gives download tests a complete route from book to bytes. FileBook and FolderBook record each
 * file in the fake drive and its data in Host under the same node id, then put the book on the
 * library's shelf. When a download asks for content, Content checks the token and redirects to
 * that id on Host. The library, connector factory, transfer service and download manager are
 * shared by the whole process, so SetUp fills them before a test and TearDown empties them in a
 * set order.
 */
#pragma once
// Remote books of the fake drives downloaded through the real transfer service (or its
// in-memory double), with the content endpoints of the services sending their data from a
// streaming storage host, as OneDrive does with its redirect.
#include "Model/Storage/Cloud/CloudFixture.h"
#include "common/FileServer.h"

#include "Model/Book.h"
#include "Model/Folder.h"
#include "Model/Library.h"
#include "Model/Shelf.h"
#include "Model/Storage/BooksDatabase.h"
#include "Model/Storage/CloudServices.h"
#include "Model/Storage/ConnectorFactory.h"
#include "Model/Storage/DownloadManager.h"
#include "Model/Storage/StorageManager.h"
#include "Platform/BackgroundTransfers.h"
#include "Platform/MemoryBackgroundTransfers.h"
#include "Platform/TransferService.h"

#include "Framework/Utils/Event.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace VellixTest {

using Quillbeck::Vellix::Model::Book;
using Quillbeck::Vellix::Model::BookPtr;
using Quillbeck::Vellix::Model::BookType;
using Quillbeck::Vellix::Model::Folder;
using Quillbeck::Vellix::Model::FolderType;
using Quillbeck::Vellix::Model::Library;
namespace Platform = Quillbeck::Vellix::Platform;

// Makes repeatable test data in which displaced bytes show up. The factor 13 alone would repeat
// after 256 bytes, so i / 509 shifts the sequence by one after each 509. With seed 0, index 20
// gives 260 & 0xff = 4 and index 509 gives (6617 + 1) & 0xff = 218. Another seed shifts the whole
// sequence, which keeps two files of equal size apart.
inline QByteArray Pattern(qint64 size, int seed = 0)
{
    // The fill is skipped because the loop writes each byte; a size of 0 gives an empty array.
    QByteArray data(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        data[i] = char((i * 13 + seed + i / 509) & 0xff);
    return data;
}

// A file that does not open gives an empty array, just as an empty file does, so a test that must
// tell them apart has to check that the file exists.
inline QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What a book and the download manager told.
struct Watch
{
    // The handlers capture this and write to the members below, so a Watch has to stay at the
    // address where it was built while events can still arrive.
    explicit Watch(Book& book, Storage::DownloadManager& manager)
        : progress(book.DownloadProgress, [this](Book*, const Book::DownloadProgressEventArgs& e) { Progress << e.Percent; }),
          completed(book.DownloadCompleted, [this](Book*, const Book::DownloadProgressEventArgs&) { ++Completed; }),
          errored(book.DownloadErrored, [this](Book*, const Book::DownloadProgressEventArgs&) { ++Errored; }),
          all(manager.AllDownloadsFinished, [this](Storage::DownloadManager*, const Storage::DownloadEventArgs*) { ++AllFinished; })
    {
    }
    // Percentages in order of arrival with repeats kept, so a test can check both their order and
    // their number.
    QList<int> Progress;
    int Completed = 0, Errored = 0, AllFinished = 0;
    // Declared after the counters on purpose: members are built in declaration order and destroyed
    // in reverse, so the lists and counts exist for as long as the subscriptions do.
    Quillbeck::Framework::Utils::EventSubscription progress, completed, errored, all;
};

class DownloadsTest : public CloudTest
{
protected:
    void SetUp() override
    {
        CloudTest::SetUp();
        // Storage work left from before has to end first, or it could write into the folder while
        // it is being removed.
        DrainStorage();
        // Removing the whole folder also drops the transfer journal and earlier downloads. It is
        // made again at once because the database and the journal are placed in it.
        QDir(Storage::StorageManager::LocalFolderPath()).removeRecursively();
        QDir().mkpath(Storage::StorageManager::LocalFolderPath());
        Storage::BooksDatabase(Storage::StorageManager::DatabasePath()).CreateTable();
        // AddBook and Reloaded use this shelf without a null check, so it has to exist before a
        // test adds a book.
        Library::Instance().Shelf = std::make_shared<Quillbeck::Vellix::Model::Shelf>();
        Manager = std::make_shared<Storage::DownloadManager>();
        Storage::CloudServices::SetDownloads(Manager);
        UseRealTransfers();
        // Captures this, so the handler is valid only while the fixture lives. Content returns
        // nullopt for requests that are not for file content.
        Drives.Intercept = [this](const HttpRequest& request) { return Content(request); };
    }
    void TearDown() override
    {
        // All three types are cleared whether or not the test connected them, so no connector
        // carries over to the next test.
        for (auto type : {FolderType::OneDrive, FolderType::Dropbox, FolderType::GoogleDrive})
            Storage::ConnectorFactory::SetConnector(type, nullptr);
        // The registered reference goes first and the fixture's own second. Work the service still
        // had in storage is then drained before the library is emptied.
        Platform::BackgroundTransfers::SetService(nullptr);
        Transfers.reset();
        DrainStorage();
        Library::Instance().Folders.clear();
        Library::Instance().Shelf.reset();
        Storage::CloudServices::SetDownloads(nullptr);
        CloudTest::TearDown();
    }
    // The predicate is never true, so each SpinUntil runs for its full time. The first lets queued
    // work reach the storage lock, taking the lock waits for its current holder, and the last
    // leaves time for whatever follows the release.
    static void DrainStorage()
    {
        SpinUntil([] { return false; }, std::chrono::milliseconds(20));
        auto lock = Await(Storage::StorageManager::TakeOwnership());
        lock.Release();
        SpinUntil([] { return false; }, std::chrono::milliseconds(5));
    }

    // Lies inside the local folder, so SetUp wipes it, while a second service made during the same
    // test finds the file of the first.
    QString Journal() const { return Storage::StorageManager::LocalFolderPath() + QStringLiteral("/_transfers.json"); }
    // Calling this again within a test acts like a restart of the program: a new service starts on
    // the journal that the earlier one left.
    void UseRealTransfers()
    {
        // Both references are dropped before the new service is built, so that two services do not
        // work on one journal file at the same time.
        Transfers.reset();
        Platform::BackgroundTransfers::SetService(nullptr);
        Transfers = std::make_shared<Platform::TransferService>(Journal());
        Platform::BackgroundTransfers::SetService(Transfers);
    }
    // Returns the concrete type so that a test can steer the double, while Transfers keeps it
    // through the interface.
    std::shared_ptr<Platform::MemoryBackgroundTransfers> UseMemoryTransfers()
    {
        auto memory = std::make_shared<Platform::MemoryBackgroundTransfers>();
        Transfers = memory;
        Platform::BackgroundTransfers::SetService(memory);
        return memory;
    }

    // A signed-in connector of the service, installed for its folder type, with a library folder.
    std::shared_ptr<Storage::CloudConnector> Connect(Service service)
    {
        auto connector = Make(service);
        // The token has to be in the vault under the connector's own key before LoadCredentials
        // runs, otherwise there is nothing to sign in with.
        Vault->Values.insert(connector->CredentialKey(), Drives.IssueRefreshToken());
        Await(connector->LoadCredentials());
        Storage::ConnectorFactory::SetConnector(connector->GetFolderType(), connector);
        // Connecting the same service twice replaces the connector but adds no second library
        // folder for its type.
        bool known = false;
        for (const auto& folder : Library::Instance().Folders)
            known = known || folder->FolderType == connector->GetFolderType();
        if (!known)
            Library::Instance().Folders.push_back(
                std::make_shared<Folder>(QStringLiteral("cloud:") + Name(service), connector->GetFolderType()));
        return connector;
    }

    // A value other than OneDrive or Dropbox ends up as GoogleDrive, so a new service needs its
    // own branch here.
    static FolderType TypeOf(Service service)
    {
        return service == Service::OneDrive ? FolderType::OneDrive
            : service == Service::Dropbox   ? FolderType::Dropbox
                                            : FolderType::GoogleDrive;
    }

    // A remote file book whose content the storage host serves.
    BookPtr FileBook(Service service, const QString& name, const QByteArray& data)
    {
        // The drive knows only the name and size; the bytes go to Host under the node id that
        // Content later puts in the redirect.
        const int node = Drives.AddFile(Drives.Root(), name, data.size());
        Host.AddData(QStringLiteral("/blob/") + Drives.Node(node).Id, data);
        return AddBook(service, node, name, BookType::Cbz);
    }
    // A remote image folder of the given pages.
    BookPtr FolderBook(Service service, const QString& name, const QList<QPair<QString, QByteArray>>& pages)
    {
        // Each page gets its own node and its own data on Host. The folder has no data, so its
        // content cannot be fetched in one request.
        const int folder = Drives.AddFolder(Drives.Root(), name);
        for (const auto& [page, data] : pages) {
            const int node = Drives.AddFile(folder, page, data.size());
            Host.AddData(QStringLiteral("/blob/") + Drives.Node(node).Id, data);
        }
        return AddBook(service, folder, name, BookType::Folder);
    }
    // The book's path is the service's own identifier for the node, taken from IdOf, and not a
    // local path. The book is also put on the shared shelf, where code that searches the library
    // can find it.
    BookPtr AddBook(Service service, int node, const QString& name, BookType type)
    {
        auto book = std::make_shared<Book>(IdOf(service, Drives, node), name);
        book->IsRemote = true;
        book->Type = type;
        book->FolderType = TypeOf(service);
        Library::Instance().Shelf->Books.push_back(book);
        return book;
    }
    // A book as a later run reads it again from the database.
    BookPtr Reloaded(const BookPtr& book)
    {
        // Carries over only the fields set here; the rest start at their defaults, as does the
        // list of event handlers. A Watch on the old book therefore hears nothing from the new
        // one.
        auto again = std::make_shared<Book>(book->FullPath, book->FriendlyName);
        again->Id = book->Id;
        again->IsRemote = true;
        again->Type = book->Type;
        again->FolderType = book->FolderType;
        // Keeps an interrupted download marked as running, the state in which a restarted program
        // would find it.
        again->IsDownloading = book->IsDownloading;
        // Removes the old object by pointer, so the shelf does not hold two books with one Id.
        std::erase(Library::Instance().Shelf->Books, book);
        Library::Instance().Shelf->Books.push_back(again);
        return again;
    }

    // The path depends on the Id alone, so it is the same for a file book and a folder book and
    // for a book returned by Reloaded.
    static QString Downloaded(const Book& book)
    {
        return Storage::StorageManager::LocalFolderPath() + QStringLiteral("/downloads/") + book.Id.toString(QUuid::WithoutBraces);
    }
    // Holds the book by shared pointer, so the predicate can outlive the caller's variable. It is
    // also true before a download begins, so start the download before waiting on it.
    static std::function<bool()> Settled(const BookPtr& book)
    {
        return [book] { return !book->IsDownloading; };
    }

    // The content endpoints: an authorised request is sent on to the storage host.
    std::optional<HttpResponse> Content(const HttpRequest& request)
    {
        // Both patterns capture the item id. For example, /v1.0/drives/d1/items/42/content gives
        // 42, while the same address without /content does not match and is left to others.
        static const QRegularExpression graph(QStringLiteral("^/v1\\.0/(?:me/drive|drives/[^/]+)/items/([^/]+)/content$"));
        static const QRegularExpression drive(QStringLiteral("^/drive/v3/files/([^/]+)$"));
        const QString path = request.Path();
        QString id;
        if (const auto m = graph.match(path); m.hasMatch())
            id = m.captured(1);
        else if (const auto d = drive.match(path); d.hasMatch() && request.Query().value(QStringLiteral("alt")) == u"media")
            id = d.captured(1);
        else if (path == u"/2/files/download") {
            // Dropbox names the file in a JSON header and not in the address, so its path is
            // compared with that of each node to find the id.
            const QString dropboxPath = QJsonDocument::fromJson(request.Headers.value("dropbox-api-arg"))
                                            .object()
                                            .value(QLatin1String("path"))
                                            .toString();
            for (int i = 0; i < Drives.Nodes.size(); ++i)
                if (Drives.PathOf(i) == dropboxPath)
                    id = Drives.Node(i).Id;
            // A path that belongs to no node is answered with 409 before the token is looked at.
            if (id.isEmpty())
                return HttpResponse::Json("{}", 409);
        } else {
            return std::nullopt;
        }
        // Checked after the address has matched, so requests for other endpoints are passed on
        // whatever token they carry.
        if (!Drives.AccessTokens.contains(QString::fromUtf8(request.Bearer())))
            return HttpResponse::Json("{}", 401);
        HttpResponse redirect;
        redirect.Status = 302;
        // Built from the node id alone, so for all three services the address matches what
        // FileBook and FolderBook registered.
        redirect.Headers.append({"Location", (Host.Origin() + QStringLiteral("/blob/") + id).toUtf8()});
        return redirect;
    }

    FileServer Host;
    // Shared with CloudServices, which is why TearDown also has to clear it there.
    std::shared_ptr<Storage::DownloadManager> Manager;
    std::shared_ptr<Platform::IBackgroundTransfers> Transfers;
};

} // namespace VellixTest
