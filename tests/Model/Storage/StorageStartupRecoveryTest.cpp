// Starting on storage that is not as it should be: a books database that does not read,
// and a data folder that is full (or read-only).
#include "Model/Library.h"
#include "Model/Settings.h"
#include "Model/Storage/BooksDatabase.h"
#include "Model/Storage/SqliteConnection.h"
#include "Model/Storage/StorageManager.h"
#include "Model/Storage/StorageStartup.h"
#include "Model/StorageFixture.h"
#include "RawDb.h"
#include "common/TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

using namespace Quillbeck::Vellix::Model;
using namespace Quillbeck::Vellix::Model::Storage;
using VellixTest::Await;

namespace {

// A missing file and an empty one both give empty bytes; the damage test counts on this when it
// reads a journal that most of its cases do not have.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void Write(const QString& path, const QByteArray& bytes)
{
    // The failed ASSERT returns from this helper alone, so the calling test would run on. The
    // bytes reach the disk when `file` is destroyed at the end of the call.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Every file under the folder with a digest of its bytes.
QMap<QString, QByteArray> Snapshot(const QString& folder)
{
    // QMap is sorted by path, so two snapshots compare equal whatever order the folder was walked
    // in; a changed, added or removed file makes them differ.
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(path, QCryptographicHash::hash(ReadAll(path), QCryptographicHash::Sha256));
    }
    return files;
}

// Files grow no further while it lives, as on a full disk (works as root too).
struct FileSizeLimit
{
    // The signal is ignored before the limit drops, because the default action of SIGXFSZ ends the
    // process; ignored, a write past the limit just fails with an error, as it would on a full
    // disk.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved);
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved;
        // Only the soft limit is lowered. The hard limit stays as it was, so the destructor may
        // raise the soft one again without special rights.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        // The limit goes back first and the handler second, so there is no moment when the limit
        // is low and the signal deadly.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);
    }
    // A copy would restore the limit a second time, perhaps while another object still needs it
    // low.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    rlimit saved{};
    void (*previousHandler)(int) = nullptr;
};

class StorageStartupRecovery : public VellixTest::StorageTest
{
protected:
    // Library, Settings and the pending notices live for the whole process, so they are cleared on
    // both sides of a test. Taking the notices empties them; one left over from another test would
    // otherwise fail the "said once" checks.
    void SetUp() override
    {
        StorageTest::SetUp();
        Library::ResetInstance();
        Settings::Instance() = Settings();
        StorageStartup::TakeNotices();
    }
    void TearDown() override
    {
        StorageStartup::TakeNotices();
        Library::ResetInstance();
        Settings::Instance() = Settings();
        StorageTest::TearDown();
    }

    // An installation that has run before: its database made, its flags set.
    static void AnEarlierRun()
    {
        // These flags are what tells a lost database from a first start: with them set, an empty
        // file counts as damage, without them as a new database.
        Settings& settings = Settings::Instance();
        settings.SQLiteInitialized = true;
        settings.GraphApiInitialized = true;
        settings.BooksAndShelvesColorsInitialized = true;
    }

    // A real database of `count` books.
    static void StoreBooks(int count)
    {
        // The table has to exist before SaveBooks can put rows into it.
        StorageStartup::CreateTable(DbPath());
        std::vector<BookPtr> books;
        for (int i = 0; i < count; ++i) {
            auto book = std::make_shared<Book>(QStringLiteral("/comics/Book %1 with a longer name.cbz").arg(i), QString());
            // The remainder keeps the page in 0 to 39, inside the 40 pages set next; book 85 gets
            // page 5.
            book->CurrentPage = i % 40;
            book->PageCount = 40;
            books.push_back(book);
        }
        Await(StorageManager::SaveBooks(books));
    }

    static QStringList KeptCopies()
    {
        // The pattern finds a moved database and its moved journal alike, so callers that count
        // databases filter for names ending in ".db"; "….db-journal" then drops out.
        return QDir(Local()).entryList({QStringLiteral("_books.unreadable-*")}, QDir::Files | QDir::Hidden);
    }
};

TEST_F(StorageStartupRecovery, ADamagedDatabaseIsKeptAsideAndMadeAnew)
{
    struct Case
    {
        const char* what;
        std::function<void()> damage;
    };
    const Case cases[] = {
        {"zero bytes", [] { Write(DbPath(), QByteArray()); }},
        {"not SQLite", [] { Write(DbPath(), QByteArray("These are the user's notes, not a database.\n").repeated(200)); }},
        {"no Book table",
         [] {
             // This is sound SQLite, yet without a Book table it is no books database. The row in
             // Notes shows why it is moved rather than overwritten.
             VellixTest::RawDb raw(DbPath());
             raw.Exec("CREATE TABLE Notes (Text varchar(100)); INSERT INTO Notes VALUES ('kept');");
         }},
        {"cut short",
         [] {
             StoreBooks(400);
             const QByteArray whole = ReadAll(DbPath());
             // 16 blocks of 4096 are 65536 bytes, so half of the file still leaves more than
             // 32768: the SQLite header and the first pages are intact, and the damage shows only
             // further in.
             ASSERT_GT(whole.size(), 16 * 4096);
             Write(DbPath(), whole.left(whole.size() / 2));
         }},
        {"cut short with a journal beside it",
         [] {
             StoreBooks(400);
             const QByteArray whole = ReadAll(DbPath());
             Write(DbPath(), whole.left(whole.size() / 3));
             // SQLite looks for a rollback journal under exactly this name beside the database, so
             // this one has to move along with the old file.
             Write(DbPath() + QStringLiteral("-journal"), QByteArray("journal of the old file").repeated(50));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh folder for each case, since a copy kept by the case before would spoil the count
        // of one below.
        QDir(Local()).removeRecursively();
        QDir().mkpath(Local());
        Settings::Instance() = Settings();
        AnEarlierRun();
        c.damage();
        // Read before the start, which moves the file away; these bytes are what the kept copy is
        // compared with.
        const QByteArray damaged = ReadAll(DbPath());
        const QByteArray journal = ReadAll(DbPath() + QStringLiteral("-journal"));

        // Once failed at every start; now the start goes on.
        ASSERT_NO_THROW(Await(StorageManager::InitializeStorage()));

        const QStringList kept = KeptCopies().filter(QRegularExpression(QStringLiteral("\\.db$")));
        // ASSERT rather than EXPECT, because kept.first() below needs an element.
        ASSERT_EQ(kept.size(), 1) << KeptCopies().join(u' ').toStdString();
        EXPECT_EQ(ReadAll(Local() + u'/' + kept.first()), damaged) << "the moved file is kept as it was";
        EXPECT_EQ(QFileInfo::exists(DbPath() + QStringLiteral("-journal")), false)
            << "no journal of the old file is left beside the new one";
        if (!journal.isEmpty()) {
            EXPECT_EQ(ReadAll(Local() + u'/' + kept.first() + QStringLiteral("-journal")), journal);
        }

        // A new, empty database the refresh can fill.
        EXPECT_EQ(Db().UserVersion(), StorageStartup::CurrentVersion);
        VellixTest::RawDb fresh(DbPath());
        EXPECT_EQ(fresh.Int("SELECT count(*) FROM Book"), 0);
        auto book = std::make_shared<Book>(QStringLiteral("/comics/Again.cbz"), QString());
        // Saving a book shows that the new table has the columns a save needs, which a count of
        // zero rows would not.
        EXPECT_NO_THROW(Await(StorageManager::SaveBook(book)));

        // Said once.
        const auto notices = StorageStartup::TakeNotices();
        // The first TakeNotices handed over the notices and cleared them, so the checks use the
        // local copy and a second call reports no reset.
        EXPECT_TRUE(notices.DatabaseReset);
        EXPECT_EQ(notices.DatabaseKeptAs, Local() + u'/' + kept.first());
        EXPECT_FALSE(notices.CannotSave);
        EXPECT_FALSE(StorageStartup::TakeNotices().DatabaseReset);

        // The next start finds a good database and moves nothing.
        ASSERT_NO_THROW(Await(StorageManager::InitializeStorage()));
        // Still the one copy from the first start; a second would mean that the new database was
        // itself taken for damaged.
        EXPECT_EQ(KeptCopies().filter(QRegularExpression(QStringLiteral("\\.db$"))).size(), 1);
        EXPECT_FALSE(StorageStartup::TakeNotices().DatabaseReset);
    }
}

TEST_F(StorageStartupRecovery, AGoodDatabaseAndAFirstStartAreLeftAlone)
{
    AnEarlierRun();
    StoreBooks(50);
    const QByteArray good = ReadAll(DbPath());
    Await(StorageManager::InitializeStorage());
    EXPECT_TRUE(KeptCopies().isEmpty());
    // Compared byte for byte, so even a start that rewrote the same rows would fail here.
    EXPECT_EQ(ReadAll(DbPath()), good);
    EXPECT_FALSE(StorageStartup::TakeNotices().DatabaseReset);

    // A first start: an empty file SQLite made is just a new database.
    QDir(Local()).removeRecursively();
    QDir().mkpath(Local());
    // The flags are cleared on purpose. The file is the same empty one as in the "zero bytes" case
    // above, and only the flags make it a first start.
    Settings::Instance() = Settings();
    Write(DbPath(), QByteArray());
    Await(StorageManager::InitializeStorage());
    EXPECT_TRUE(KeptCopies().isEmpty());
    EXPECT_FALSE(StorageStartup::TakeNotices().DatabaseReset);
    EXPECT_EQ(Db().UserVersion(), StorageStartup::CurrentVersion);
}

TEST_F(StorageStartupRecovery, AGoneDatabaseIsMadeAnew)
{
    AnEarlierRun();
    // The flags speak of an earlier run but there is no file: nothing can be kept aside, and the
    // start has only to make a new database.
    ASSERT_FALSE(QFileInfo::exists(DbPath()));
    ASSERT_NO_THROW(Await(StorageManager::InitializeStorage()));
    EXPECT_EQ(Db().UserVersion(), StorageStartup::CurrentVersion);
    VellixTest::RawDb fresh(DbPath());
    EXPECT_EQ(fresh.Int("SELECT count(*) FROM Book"), 0);
}

TEST_F(StorageStartupRecovery, AFullDiskStartsWithEveryFileAsItWas)
{
    // An older installation whose per-book files wait to be imported, with a database that
    // still needs its schema upgrade: every step would write.
    StoreBooks(20);
    {
        VellixTest::RawDb raw(DbPath());
        // Version 0 makes the start see a schema that is behind, so the upgrade would want to
        // write.
        raw.Exec("PRAGMA user_version = 0");
    }
    Write(Local() + QStringLiteral("/6f9619ff-8b86-d011-b42d-00c04fc964ff.xml"),
          "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Book Id=\"6f9619ff-8b86-d011-b42d-00c04fc964ff\">"
          "<FileName>Old.cbz</FileName><FullPath>/c/Old.cbz</FullPath><Type>Cbz</Type></Book>");
    Write(Local() + QStringLiteral("/_library.xml"), "<Library />");
    const auto before = Snapshot(Local());
    {
        // With a limit of 0 not even one byte can be added to a file. The block ends the limit
        // before the later start that must write.
        FileSizeLimit full(0);
        // If the probe could still write, the limit would not be in force and the checks after it
        // would prove nothing.
        ASSERT_FALSE(StorageStartup::CanWrite(Local()));
        ASSERT_NO_THROW(Await(StorageManager::InitializeStorage()));
        ASSERT_NO_THROW(Await(StorageManager::InitializeBooksAndShelvesColors()));
        // CannotSave() is a lasting state, which holds until a start that can write; the notice of
        // the same name further down is a message handed out once.
        EXPECT_TRUE(StorageStartup::CannotSave());
    }
    EXPECT_EQ(Snapshot(Local()), before) << "no file changed, none added or removed";
    EXPECT_FALSE(Settings::Instance().SQLiteInitialized) << "the import waits for a start that can write";
    const auto notices = StorageStartup::TakeNotices();
    EXPECT_TRUE(notices.CannotSave);
    EXPECT_FALSE(notices.DatabaseReset);
    EXPECT_FALSE(StorageStartup::TakeNotices().CannotSave) << "said once";

    // With room again, the next start does its work.
    EXPECT_TRUE(StorageStartup::CanWrite(Local()));
    // The import was left pending, flag unset, so this start picks it up and sets the flag.
    Await(StorageManager::InitializeStorage());
    EXPECT_FALSE(StorageStartup::CannotSave());
    EXPECT_TRUE(Settings::Instance().SQLiteInitialized);
}

TEST_F(StorageStartupRecovery, AReadOnlyFolderCannotBeWritten)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not hold for root; the full-disk case covers the start";
    const QString folder = Local() + QStringLiteral("/locked");
    QDir().mkpath(folder);
    // Without write permission the owner can still list and enter the folder but cannot create a
    // file in it. The same folder is probed again below with only that permission changed.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    EXPECT_FALSE(StorageStartup::CanWrite(folder));
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_TRUE(StorageStartup::CanWrite(folder));
    EXPECT_TRUE(QDir(folder).isEmpty()) << "the probe leaves nothing behind";
}

} // namespace
