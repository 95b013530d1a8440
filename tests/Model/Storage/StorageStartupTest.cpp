/*
 * Runs the start of storage on small prepared folders and checks what it leaves in the database,
 * the settings and the library file. InitializeStorage is the usual way in: depending on the flags
 * in Settings it makes or upgrades the Book table, imports per-book files and rewrites OneDrive
 * identifiers. A test therefore sets a flag to skip a step and leaves it unset to have the step
 * run, and it must do so before the call. The fixture listens to the progress and sign-in events,
 * and many tests start a second time to show that the work is done once. Library and Settings are
 * shared by the whole process and are reset around each test.
 */
#include "Model/Library.h"
#include "Model/Settings.h"
#include "Model/Storage/BooksDatabase.h"
#include "Model/Storage/LibraryData.h"
#include "Model/Storage/SqliteConnection.h"
#include "Model/Storage/StorageManager.h"
#include "Model/Storage/StorageStartup.h"
#include "Model/StorageFixture.h"
#include "common/TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace Quillbeck::Vellix::Model;
using namespace Quillbeck::Vellix::Model::Storage;
using Quillbeck::Framework::Utils::EventSubscription;
using VellixTest::Await;

namespace {

const char* const kBookId = "6f9619ff-8b86-d011-b42d-00c04fc964ff";

// The id goes inside the file while the caller puts it into the file name too. Page 12 of 62 is
// what the import test later reads back from the database.
QByteArray PerBookFile(const char* id)
{
    return QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Book Id=\"") + id +
           "\">\r\n  <FileName>Tintin 01.cbz</FileName>\r\n  <FullPath>/c/Tintin 01.cbz</FullPath>\r\n"
           "  <CurrentPage>12</CurrentPage>\r\n  <PageCount>62</PageCount>\r\n  <Type>Cbz</Type>\r\n</Book>";
}

void Write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // WriteOnly alone already empties an existing file in Qt, so the bytes replace what was there.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QStringList Columns(const QString& db)
{
    SqliteConnection connection(db, 100);
    QStringList names;
    auto info = connection.Prepare("PRAGMA table_info(\"Book\")");
    while (info.Step())
        names << info.Text(1);
    return names;
}

class StorageStartupTest : public VellixTest::StorageTest
{
protected:
    void SetUp() override
    {
        StorageTest::SetUp();
        Library::ResetInstance();
        Settings::Instance() = Settings();
        // Subscribed after the resets and before the test body, so that no event of a start is
        // missed.
        _progressSub = EventSubscription(StorageManager::DataMigrationProcessing(),
                                         [this](void*, const DataMigrationEventArgs& a) { _progress.push_back(a.Progress); });
        _signInSub = EventSubscription(StorageStartup::OneDriveSignInRequested(), [this] { ++_signIns; });
    }
    void TearDown() override
    {
        // The callbacks hold `this`, and the events they hang on outlive the fixture, so the
        // subscriptions end here before the fixture is destroyed.
        _progressSub.Reset();
        _signInSub.Reset();
        Library::ResetInstance();
        Settings::Instance() = Settings();
        StorageTest::TearDown();
    }

    // Percentages in the order they were reported; a test that starts twice clears them in
    // between.
    std::vector<int> _progress;
    int _signIns = 0;
    EventSubscription _progressSub;
    EventSubscription _signInSub;
};

TEST_F(StorageStartupTest, ANewInstallationGetsItsTableAndFlags)
{
    Await(StorageManager::InitializeStorage());
    EXPECT_EQ(Db().UserVersion(), 1);
    EXPECT_TRUE(Columns(DbPath()).contains("Color"));
    const Settings& settings = Settings::Instance();
    EXPECT_TRUE(settings.SQLiteInitialized);
    EXPECT_TRUE(settings.GraphApiInitialized);
    // No OneDrive folder exists, so nobody is asked to sign in, although the flag for that step is
    // set all the same.
    EXPECT_EQ(_signIns, 0);
    // The flags are stored.
    const auto stored = Await(StorageManager::LoadSettings());
    // Loaded back from storage, not taken from the instance in memory, so a flag that was set but
    // not saved would show here.
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->SQLiteInitialized);
    EXPECT_TRUE(stored->GraphApiInitialized);
}

TEST_F(StorageStartupTest, PerBookFilesAreImportedWithProgress)
{
    // Three files are written here, and with the database the folder holds four, hence steps of
    // 25. The picture and the unreadable file count as well, though neither is a book to import.
    Write(Local() + "/" + kBookId + ".xml", PerBookFile(kBookId));
    Write(Local() + "/" + kBookId + ".jpg", "jpeg");
    Write(Local() + "/bad.xml", "<Book><unclosed>");
    Await(StorageManager::InitializeStorage());

    // Every file of the folder counts, the new "_books.db" among them.
    EXPECT_EQ(_progress, (std::vector<int>{25, 50, 75, 100}));
    EXPECT_FALSE(QFile::exists(Local() + "/" + kBookId + ".xml"));
    EXPECT_TRUE(QFile::exists(Local() + "/thumbnails/" + kBookId + ".jpg"));
    EXPECT_TRUE(QFile::exists(Local() + "/bad.xml")); // not readable: left where it is
    const BookPtr book = Await(StorageManager::LoadBook(QUuid(QString::fromLatin1(kBookId))));
    EXPECT_EQ(book->CurrentPage, 12);
    EXPECT_EQ(book->PageCount, 62);

    // The import runs once only.
    _progress.clear();
    // A second file under another id, put there after the import flag was set. It stays out of the
    // database, so the count remains 1 and no progress is reported.
    Write(Local() + "/" + "6f9619ff-8b86-d011-b42d-00c04fc964fe.xml", PerBookFile("6f9619ff-8b86-d011-b42d-00c04fc964fe"));
    Await(StorageManager::InitializeStorage());
    EXPECT_TRUE(_progress.empty());
    EXPECT_EQ(Db().Count(), 1);
}

TEST_F(StorageStartupTest, ProgressIsDividedFirst)
{
    // In double arithmetic 29 / 100 is slightly below 0.29, so times 100 it gives 28.999… and is
    // cut to 28; multiplying first would give 29. 30 / 100 * 100 comes out at 30 exactly, and 1 /
    // 3 gives 33.33…, cut to 33.
    EXPECT_EQ(StorageStartup::ProgressOf(29, 100), 28);
    EXPECT_EQ(StorageStartup::ProgressOf(30, 100), 30);
    EXPECT_EQ(StorageStartup::ProgressOf(1, 3), 33);
    EXPECT_EQ(StorageStartup::ProgressOf(3, 3), 100);
}

TEST_F(StorageStartupTest, AnOldSchemaIsUpgradedInOneStep)
{
    {
        // An old table without Color, whose version is 0 because SQLite starts there. The block
        // closes this connection before the start opens its own.
        SqliteConnection connection(DbPath(), 100);
        connection.Execute("CREATE TABLE \"Book\"(\"Id\" varchar(36) PRIMARY KEY, \"FileName\" varchar)");
        connection.Execute("INSERT INTO \"Book\"(\"Id\", \"FileName\") VALUES('x', 'a.cbz')");
    }
    // Both flags are set so that neither the import nor the OneDrive rewrite runs and the upgrade
    // is tested alone.
    Settings::Instance().SQLiteInitialized = true;
    Settings::Instance().GraphApiInitialized = true;
    Await(StorageManager::InitializeStorage());
    EXPECT_EQ(Db().UserVersion(), 1);
    EXPECT_TRUE(Columns(DbPath()).contains("Color"));
    // Again: nothing to do.
    Await(StorageManager::InitializeStorage());
    EXPECT_EQ(Db().UserVersion(), 1);

    // A column added by an earlier, interrupted upgrade is not added twice.
    {
        SqliteConnection connection(DbPath(), 100);
        // The version goes back to 0 while Color is already there. SQLite refuses to add a column
        // that exists, so the upgrade has to look before it adds.
        connection.Execute("PRAGMA user_version = 0");
    }
    EXPECT_NO_THROW(StorageStartup::UpdateDatabaseVersion(DbPath()));
    EXPECT_EQ(Db().UserVersion(), 1);
    EXPECT_EQ(Columns(DbPath()).count("Color"), 1);

    // An unknown negative version is left alone rather than looping.
    {
        SqliteConnection connection(DbPath(), 100);
        // No upgrade step begins at -3, so a loop that ran until the current version was reached
        // would not end.
        connection.Execute("PRAGMA user_version = -3");
    }
    EXPECT_NO_THROW(StorageStartup::UpdateDatabaseVersion(DbPath()));
    EXPECT_EQ(Db().UserVersion(), -3);
}

TEST_F(StorageStartupTest, OneDriveIdentifiersAreRewrittenOnce)
{
    CreateTable();
    LibraryData data;
    // The new identifier is the part after the last dot: "root.folder.ABC123" becomes "ABC123",
    // and "x.y.ITEM9" below becomes "ITEM9".
    Folder oneDrive("root.folder.ABC123", FolderType::OneDrive);
    Folder local("/home/me/Comics", FolderType::Local);
    data.Folders = {oneDrive, local};
    data.Shelf = std::make_shared<Shelf>();
    auto remote = std::make_shared<Book>(QStringLiteral("x.y.ITEM9"), QStringLiteral("Remote"));
    remote->FolderType = FolderType::OneDrive;
    // This local path has dots on purpose: if it were rewritten by mistake, "a.b.cbz" would shrink
    // to "cbz".
    auto mine = std::make_shared<Book>(QStringLiteral("/home/me/Comics/a.b.cbz"), QStringLiteral("a"));
    data.Shelf->Books = {remote, mine};
    Await(StorageManager::SaveBooks({remote, mine}));
    Await(StorageManager::SaveLibrary(data));

    // Only the import is marked as done; GraphApiInitialized stays false, and that is what lets
    // the rewrite run.
    Settings::Instance().SQLiteInitialized = true;
    Await(StorageManager::InitializeStorage());
    EXPECT_EQ(_signIns, 1);
    const auto loaded = Await(StorageManager::LoadLibrary());
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->Folders[0].FullPath, "ABC123");
    EXPECT_EQ(loaded->Folders[1].FullPath, "/home/me/Comics");
    EXPECT_EQ(Await(StorageManager::LoadBook(remote->Id))->FullPath, "ITEM9");
    EXPECT_EQ(Await(StorageManager::LoadBook(mine->Id))->FullPath, "/home/me/Comics/a.b.cbz");
    // Without a dot the text comes back whole, so an identifier already rewritten is not harmed.
    EXPECT_EQ(StorageStartup::GraphId("nodots"), "nodots");

    // The first start set the flag, so a second asks for no further sign-in.
    Await(StorageManager::InitializeStorage());
    EXPECT_EQ(_signIns, 1);
}

TEST_F(StorageStartupTest, ColoursAreGivenOnce)
{
    CreateTable();
    LibraryData data;
    data.Shelf = std::make_shared<Shelf>();
    auto coloured = std::make_shared<Shelf>();
    coloured->Name = "C";
    coloured->Color = "#107C10";
    auto plain = std::make_shared<Shelf>();
    plain->Name = "P";
    auto b1 = std::make_shared<Book>(QStringLiteral("/c/1.cbz"), QString());
    // The book has a colour of its own that differs from its shelf's; the expected "#107C10" shows
    // that the shelf wins.
    b1->Color = "#000000";
    auto b2 = std::make_shared<Book>(QStringLiteral("/c/2.cbz"), QString());
    coloured->Books = {b1};
    plain->Books = {b2};
    data.Shelf->Shelves = {coloured, plain};
    Await(StorageManager::SaveBooks({b1, b2}));
    Await(StorageManager::SaveLibrary(data));

    Await(StorageManager::InitializeBooksAndShelvesColors());
    EXPECT_TRUE(Settings::Instance().BooksAndShelvesColorsInitialized);
    Library& lib = Library::Instance();
    // These are the books held by the library, looked up by id; b1 and b2 are the test's own
    // objects.
    const BookPtr one = lib.FindBook(b1->Id);
    const BookPtr two = lib.FindBook(b2->Id);
    EXPECT_EQ(one->Color, "#107C10");
    // Which colour a plain shelf gets is left open. The test asks only that there is one and that
    // the book shares it.
    EXPECT_FALSE(two->Color.isEmpty());
    EXPECT_EQ(two->Color, lib.FindShelf(two)->Color);
    // The colour must reach the database too, not just the library in memory.
    EXPECT_EQ(Await(StorageManager::LoadBook(b1->Id))->Color, "#107C10");
}

} // namespace

namespace {

TEST_F(StorageStartupTest, ADamagedLibraryFileMetByTheMigrationIsReportedByTheLoad)
{
    // A stored book and a library file that does not read; the OneDrive rewrite still has
    // to run, so it is the first to read the file and moves it aside.
    CreateTable();
    auto book = std::make_shared<Book>(QStringLiteral("/c/Tintin 01.cbz"), QString());
    Await(StorageManager::SaveBooks({book}));
    // XML that breaks off in the middle, so that reading it fails.
    Write(Local() + "/_library.xml", "<Library><Folders>");
    Settings::Instance().SQLiteInitialized = true;
    Await(StorageManager::InitializeStorage());
    // With the file gone, Load meets what looks like a first start. It can report the damage only
    // if the migration left word of it.
    ASSERT_FALSE(QFile::exists(Local() + "/_library.xml"));

    Library& library = Library::Instance();
    QStringList events;
    QString error;
    // The callbacks write to `events` and `error`, which are declared first and so outlive both
    // subscriptions.
    EventSubscription begin(library.BeginRefresh, [&](Library*) { events << "begin"; });
    EventSubscription end(library.EndRefresh, [&](Library*, const LibraryRefreshEndEventArgs& a) {
        events << "end";
        error = a.Error;
    });
    Await(library.Load(true));
    EXPECT_TRUE(library.LibraryFileWasDamaged());
    EXPECT_EQ(events, (QStringList{"begin", "end"}));
    EXPECT_FALSE(error.isEmpty());
    // Told once: a later load of a missing file is a plain first start again.
    Await(library.Load(true));
    // The first load used up the report; if it did not, the user would be told of the same damage
    // at every load.
    EXPECT_FALSE(library.LibraryFileWasDamaged());
}

} // namespace
