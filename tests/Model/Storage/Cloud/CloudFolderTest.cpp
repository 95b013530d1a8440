/*
 * Scans a fake drive through the cloud folder sources and compares the shelves and books they
 * build, and the number of listings they ask for, with what the drive holds. CloudFolderTest puts
 * a signed-in connector into ConnectorFactory, fills Drives and reads it back through a source
 * made for the service under test. CloudLibraryTest adds an emptied library and database, to check
 * that a failed refresh loses no books. Factory, library and database outlive a single test, so
 * set-up runs from the base fixture outwards and tear-down runs the other way.
 */
#include "CloudFixture.h"

#include "Model/Folder.h"
#include "Model/Library.h"
#include "Model/LibraryFixtures.h"
#include "Model/Shelf.h"
#include "Model/Storage/BooksDatabase.h"
#include "Model/Storage/Cloud/CloudErrors.h"
#include "Model/Storage/Cloud/CloudSetup.h"
#include "Model/Storage/ConnectorFactory.h"
#include "Model/Storage/Dropbox/DropboxFolder.h"
#include "Model/Storage/GoogleDrive/GoogleDriveFolder.h"
#include "Model/Storage/OneDrive/OneDriveFolder.h"
#include "Model/Storage/StorageManager.h"

using namespace VellixTest;
using namespace LibraryFixtures;
using namespace Quillbeck::Vellix::Model;
using namespace Quillbeck::Vellix::Model::Storage;

namespace {

class CloudFolderTest : public EachService
{
protected:
    void SetUp() override
    {
        // The base goes first because SignedInConnector() works with the fakes it prepares. The
        // connector is then registered under its folder type, since Source() hands none to the
        // folders it builds.
        EachService::SetUp();
        Connector = SignedInConnector();
        ConnectorFactory::SetConnector(Connector->GetFolderType(), Connector);
    }
    void TearDown() override
    {
        // Putting nullptr in the slot takes this test's connector out of the factory, where later
        // tests could otherwise still find it.
        ConnectorFactory::SetConnector(Connector->GetFolderType(), nullptr);
        EachService::TearDown();
    }

    BaseFolderPtr Source(const QString& path = {}) const
    {
        // An empty path means the root. Dropbox folders get no separate name; the other two get
        // "Comics", which a scan of the root must not take as its title.
        switch (GetParam()) {
        case Service::OneDrive:
            return std::make_shared<OneDriveFolder>(path, QStringLiteral("Comics"));
        case Service::Dropbox:
            return std::make_shared<DropboxFolder>(path);
        default:
            return std::make_shared<GoogleDriveFolder>(path, QStringLiteral("Comics"));
        }
    }

    // a.cbz, notes.txt, Images/ (two pictures), Series/ (Vol 1.cbz, Deep/x.cbr), Empty/
    void MakeTree()
    {
        // The order matters: nodes are numbered as they are added, and the full scan test relies
        // on a.cbz being 1 and Images being 3. Append new nodes at the end.
        Drives.AddFile(Drives.Root(), "a.cbz");
        Drives.AddFile(Drives.Root(), "notes.txt");
        const int images = Drives.AddFolder(Drives.Root(), "Images");
        Drives.AddFile(images, "p1.jpg");
        Drives.AddFile(images, "p2.png");
        Series = Drives.AddFolder(Drives.Root(), "Series");
        Drives.AddFile(Series, "Vol 1.cbz");
        const int deep = Drives.AddFolder(Series, "Deep");
        Drives.AddFile(deep, "x.cbr");
        Drives.AddFolder(Drives.Root(), "Empty");
    }

    std::shared_ptr<CloudConnector> Connector;
    int Series = -1;
};

INSTANTIATE_TEST_SUITE_P(Cloud, CloudFolderTest, ::testing::Values(Service::OneDrive, Service::Dropbox, Service::GoogleDrive),
                         [](const ::testing::TestParamInfo<Service>& param) { return std::string(Name(param.param)); });

TEST_P(CloudFolderTest, AFullScanMakesShelvesAndRemoteBooks)
{
    MakeTree();
    BaseFolderPtr source = Source();
    QList<QPair<int, int>> events;
    source->UpdateRefresh.Add([&](BaseFolder*, const LibraryRefreshUpdatedEventArgs& args) {
        events.append({args.BooksDiscoveredCount, args.ShelvesDiscovoredCount});
    });
    const ShelfPtr root = Await(source->GetFolderContent(false));
    ASSERT_TRUE(root);
    // The picture folder's book is named after the last part of its id, which for Dropbox is the
    // folder's name and elsewhere need not be. That name may sort before or after "a.cbz", hence
    // the sort.
    QStringList expected{"a.cbz", IdOf(GetParam(), Drives, 3).section('/', -1)};
    expected.sort();
    EXPECT_EQ(BookNames(*root), expected);
    // Images is missing here because a folder of pictures becomes a book, and Empty because a
    // folder without books makes no shelf.
    EXPECT_EQ(ShelfNames(*root), QStringList{"Series"});
    const ShelfPtr series = Child(*root, "Series");
    EXPECT_EQ(BookNames(*series), QStringList{"Vol 1.cbz"});
    EXPECT_EQ(ShelfNames(*series), QStringList{"Deep"});
    for (const BookPtr& book : root->GetAllBooks()) {
        EXPECT_TRUE(book->IsRemote);
        EXPECT_EQ(book->FolderType, Connector->GetFolderType());
    }
    const BookPtr a = BookNamed(*root, "a.cbz");
    EXPECT_EQ(a->FullPath, IdOf(GetParam(), Drives, 1));
    EXPECT_EQ(a->Type, BookType::Cbz);
    BookPtr images;
    for (const auto& book : root->Books)
        if (book->Type == BookType::Folder)
            images = book;
    ASSERT_TRUE(images);
    EXPECT_EQ(images->FriendlyName, "Images");
    // The last event counts the root's files, books or not.
    ASSERT_FALSE(events.isEmpty());
    // The two files are a.cbz and notes.txt, so a file that makes no book is still counted.
    EXPECT_EQ(events.last(), qMakePair(2, 0));
    EXPECT_TRUE(events.contains(qMakePair(1, 0)));
    EXPECT_TRUE(events.contains(qMakePair(0, 1)));
}

TEST_P(CloudFolderTest, EachFolderIsListedOncePlusItsPages)
{
    MakeTree();
    for (int i = 0; i < 5; ++i)
        Drives.AddFile(Series, QStringLiteral("Extra %1.cbz").arg(i));
    Drives.PageSize = 2;
    Drives.Server.Requests.clear();
    const ShelfPtr root = Await(Source()->GetFolderContent(true));
    ASSERT_TRUE(root);
    // Children divided by page size, rounded up, and at least one because an empty folder still
    // takes a request. With pages of two: root 5 children, 3 pages; Images 1; Series 7 children, 4
    // pages; Deep 1; Empty 1; together 10.
    int expected = 0;
    for (const FakeNode& node : Drives.Nodes)
        if (node.IsFolder)
            expected += std::max<int>(1, (static_cast<int>(node.Children.size()) + Drives.PageSize - 1) / Drives.PageSize);
    EXPECT_EQ(Listings(), expected);
    EXPECT_EQ(BookNames(*Child(*root, "Series")).size(), 6);
}

TEST_P(CloudFolderTest, PartialScansFollowThePathExactly)
{
    MakeTree();
    // A sibling that differs only in case: matching it instead of "Series" would lead to an empty
    // folder without Deep.
    Drives.AddFolder(Drives.Root(), "series");
    BaseFolderPtr source = Source();
    // Doubled and trailing slashes are skipped, so this is the path Series, Deep.
    const ShelfPtr deep = Await(source->GetFolderContentPartial("//Series//Deep/", true, nullptr, true));
    ASSERT_TRUE(deep);
    EXPECT_EQ(deep->Name, "Deep");
    EXPECT_EQ(BookNames(*deep), QStringList{"x.cbr"});
    // An unknown name and the name of a file both give a null shelf, not an exception. The empty
    // path further down is a caller's mistake and throws; the root has to be asked for as "/".
    EXPECT_FALSE(Await(source->GetFolderContentPartial("/Nope", true, nullptr, true)));
    EXPECT_FALSE(Await(source->GetFolderContentPartial("/a.cbz", true, nullptr, true)));
    const ShelfPtr root = Await(source->GetFolderContentPartial("/", false, nullptr, true));
    ASSERT_TRUE(root);
    EXPECT_EQ(root->Name, Connector->ServiceName());
    EXPECT_THROW(Await(source->GetFolderContentPartial("", false, nullptr, true)), std::invalid_argument);
}

TEST_P(CloudFolderTest, APartialScanKeepsWhatTheLibraryHasOfSubfolders)
{
    MakeTree();
    auto current = std::make_shared<Shelf>();
    auto known = std::make_shared<Shelf>();
    known->Name = "Series";
    current->Shelves.push_back(known);
    Drives.Server.Requests.clear();
    const ShelfPtr root = Await(Source()->GetFolderContentPartial("/", false, current, true));
    ASSERT_TRUE(root);
    // Compares pointers: the library's own shelf object is put into the result, found by its name
    // alone, as nothing else is set on it.
    EXPECT_EQ(Child(*root, "Series"), known);
    // The root, then only the two sub-folders the library does not know.
    EXPECT_EQ(Listings(), 3);
}

TEST_P(CloudFolderTest, AvailabilityAsksOnePage)
{
    auto record = std::make_shared<Folder>(QString(), Connector->GetFolderType());
    BaseFolderPtr source = Source();
    // The drive is still empty here, which counts as available for OneDrive but not for the other
    // two.
    EXPECT_EQ(Await(source->TryGetAvailability(record)), GetParam() == Service::OneDrive);
    Drives.AddFile(Drives.Root(), "a.cbz");
    Drives.Server.Requests.clear();
    EXPECT_TRUE(Await(source->TryGetAvailability(record)));
    EXPECT_EQ(Listings(), 1);
    Connector->ClearCredentials();
    // Being signed out throws instead of giving false, so a caller can tell it from a folder that
    // is not available.
    EXPECT_THROW(Await(source->TryGetAvailability(record)), SignedOutException);
}

// ---------------------------------------------------------------- through the library

class CloudLibraryTest : public CloudFolderTest
{
protected:
    void SetUp() override
    {
        CloudFolderTest::SetUp();
        CloudSetup::Install();
        Library::ResetInstance();
        // The table has to exist before its books can be cleared. Rows and _library.xml would
        // otherwise carry over from an earlier test and upset the book counts.
        BooksDatabase(StorageManager::DatabasePath()).CreateTable();
        Await(StorageManager::ClearAllBooks());
        QFile::remove(StorageManager::LocalFolderPath() + "/_library.xml");
    }
    void TearDown() override
    {
        // Saves still running belong to this test's library, so they are waited for before the
        // instance goes, and the connector is taken away last.
        Await(Library::Instance().WaitForPendingSaves());
        Library::ResetInstance();
        CloudFolderTest::TearDown();
    }
};

// GoogleTest ties values to one fixture, so the derived fixture needs its own list; the tests of
// CloudFolderTest are not run again by it.
INSTANTIATE_TEST_SUITE_P(Cloud, CloudLibraryTest, ::testing::Values(Service::OneDrive, Service::Dropbox, Service::GoogleDrive),
                         [](const ::testing::TestParamInfo<Service>& param) { return std::string(Name(param.param)); });

TEST_P(CloudLibraryTest, AListingThatFailsPartWayKeepsTheFolderBooks)
{
    MakeTree();
    for (int i = 0; i < 5; ++i)
        Drives.AddFile(Series, QStringLiteral("Extra %1.cbz").arg(i));
    Drives.PageSize = 2;
    Library& library = Library::Instance();
    Await(library.AddFolderToLibrary(Source()));
    const size_t books = library.GetAllBooks().size();
    // a.cbz, Images, Vol 1.cbz, the five extras and x.cbr make nine.
    ASSERT_EQ(books, 9u);

    for (const int status : {500, 503, 0}) {
        // A later page of "Series" fails (0: a body that is not JSON).
        Drives.Intercept = [&](const HttpRequest& r) -> std::optional<HttpResponse> {
            // Marks of a follow-up page: a token in the address for OneDrive and Google Drive, a
            // path of its own for Dropbox. First pages get nullopt and are answered by the fake
            // server, so the listing breaks off half-way.
            const bool later = r.Target.contains("skiptoken") || r.Target.contains("pageToken")
                || r.Path().endsWith("/continue");
            if (!later)
                return std::nullopt;
            return status == 0 ? HttpResponse::Json("<html>") : HttpResponse::Json("{}", status);
        };
        Await(library.Refresh());
        EXPECT_EQ(library.GetAllBooks().size(), books) << status;
    }
    // Signed out: the folder is unreachable, its books stay.
    Drives.Intercept = nullptr;
    // With both sets empty the connector's access token is refused and so is the renewal.
    // Refresh() must come through that without throwing.
    Drives.RefreshTokens.clear();
    Drives.AccessTokens.clear();
    Await(library.Refresh());
    EXPECT_EQ(library.GetAllBooks().size(), books);
    EXPECT_FALSE(Connector->IsLoggedIn());
}

} // namespace
