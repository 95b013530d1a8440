/*
 * Checks how books travel to the SQLite table and back, through StorageManager for whole records
 * and through Db() for table-level work. A second connection, RawDb, looks at the stored bytes,
 * plants rows and triggers, or holds locks, so the results don't rest on the storage code checking
 * itself. The fixture creates an empty table before each test; tests that need an older layout or
 * no file delete it first. Together they fix the column encodings, date precision, all-or-nothing
 * saves, the retry on a busy file and the treatment of unreadable rows.
 */
#include "Model/StorageFixture.h"
#include "RawDb.h"
#include "common/TestSupport.h"

#include "Model/Book.h"
#include "Model/Storage/BooksDatabase.h"
#include "Model/Storage/DatabaseException.h"
#include "Model/Storage/DateTicks.h"
#include "Model/Storage/StorageManager.h"

#include <QTimeZone>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Quillbeck::Vellix::Model;
using namespace Quillbeck::Vellix::Model::Storage;
using VellixTest::Await;
using VellixTest::RawDb;

namespace {

// Gives the fields values that differ from an empty record where possible, so that a column
// dropped on save or load shows up in ExpectSameRecord. Several tests rely on CurrentPage being 12
// as the value already stored before a change.
BookPtr FullBook()
{
    auto book = std::make_shared<Book>(QStringLiteral("/home/me/Comics/Série Noire/Tome 1.cbz"), QStringLiteral("Tome 1 — l'été"));
    book->DateCreate = QDateTime(QDate(2019, 6, 1), QTime(12, 30, 15, 250), Qt::UTC);
    book->DateLastRead = QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59, 999), Qt::UTC);
    book->CurrentPage = 12;
    book->PageCount = 40;
    book->IsMangaSet = true;
    book->IsManga = true;
    // Both offsets are exact binary fractions, so they can be compared with plain equality after
    // the round trip.
    book->ScrollOffsetX = 12.5;
    book->ScrollOffsetY = -3.25;
    book->Color = QStringLiteral("#0078D7");
    book->FolderId = QUuid::createUuid();
    // Completed is set explicitly while the book stands at page 12 of 40, so the round trip has to
    // bring back the chosen status and not one worked out from the pages.
    book->SetStatus(BookStatus::Completed);
    book->Type = BookType::Epub;
    book->HasThumbnail = true;
    book->HasLargeThumbnail = true;
    book->HasWideThumbnail = true;
    book->FailedThumbnailCount = 3;
    book->IsPortrait = true;
    book->IsRemote = true;
    book->IsDownloading = false;
    book->IsDownloaded = true;
    book->FolderType = FolderType::GoogleDrive;
    book->IsCopiedLocally = true;
    book->TotalBytes = 123456789;
    book->IsFavorite = true;
    book->IsHidden = true;
    book->IsAvailableInKidsCorner = true;
    book->LocalSaveDate = QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC);
    book->SyncSize = 2000000000;
    return book;
}

// Compares field by field so that a failure names the column. A new persisted field has to be
// added here and in FullBook, or its loss would go unnoticed.
void ExpectSameRecord(const Book& a, const Book& b)
{
    EXPECT_EQ(a.Id, b.Id);
    EXPECT_EQ(a.DateCreate, b.DateCreate);
    EXPECT_EQ(a.DateLastRead, b.DateLastRead);
    EXPECT_EQ(a.FileName, b.FileName);
    EXPECT_EQ(a.FriendlyName, b.FriendlyName);
    EXPECT_EQ(a.FullPath, b.FullPath);
    EXPECT_EQ(a.CurrentPage, b.CurrentPage);
    EXPECT_EQ(a.PageCount, b.PageCount);
    EXPECT_EQ(a.IsMangaSet, b.IsMangaSet);
    EXPECT_EQ(a.IsManga, b.IsManga);
    EXPECT_EQ(a.ScrollOffsetX, b.ScrollOffsetX);
    EXPECT_EQ(a.ScrollOffsetY, b.ScrollOffsetY);
    EXPECT_EQ(a.Color, b.Color);
    // QString treats a null and an empty string as equal, so the comparison above can't tell NULL
    // from ''. This line does.
    EXPECT_EQ(a.Color.isNull(), b.Color.isNull());
    EXPECT_EQ(a.FolderId, b.FolderId);
    EXPECT_EQ(a.Status(), b.Status());
    EXPECT_EQ(a.Type, b.Type);
    EXPECT_EQ(a.HasThumbnail, b.HasThumbnail);
    EXPECT_EQ(a.HasLargeThumbnail, b.HasLargeThumbnail);
    EXPECT_EQ(a.HasWideThumbnail, b.HasWideThumbnail);
    EXPECT_EQ(a.FailedThumbnailCount, b.FailedThumbnailCount);
    EXPECT_EQ(a.IsPortrait, b.IsPortrait);
    EXPECT_EQ(a.IsIsolatedFile(), b.IsIsolatedFile());
    EXPECT_EQ(a.IsRemote, b.IsRemote);
    EXPECT_EQ(a.IsDownloading, b.IsDownloading);
    EXPECT_EQ(a.IsDownloaded, b.IsDownloaded);
    EXPECT_EQ(a.FolderType, b.FolderType);
    EXPECT_EQ(a.IsCopiedLocally, b.IsCopiedLocally);
    EXPECT_EQ(a.TotalBytes, b.TotalBytes);
    EXPECT_EQ(a.IsFavorite, b.IsFavorite);
    EXPECT_EQ(a.IsHidden, b.IsHidden);
    EXPECT_EQ(a.IsAvailableInKidsCorner, b.IsAvailableInKidsCorner);
    EXPECT_EQ(a.LocalSaveDate, b.LocalSaveDate);
    EXPECT_EQ(a.SyncSize, b.SyncSize);
}

// Produces the lower-case form without braces that the Id column holds, so it can be pasted into
// raw SQL.
std::string IdOf(const Book& book)
{
    return book.Id.toString(QUuid::WithoutBraces).toStdString();
}

} // namespace

class BooksTable : public VellixTest::StorageTest
{
protected:
    void SetUp() override
    {
        // The base set-up runs first because CreateTable needs the storage environment it
        // prepares.
        StorageTest::SetUp();
        CreateTable();
    }
};

TEST_F(BooksTable, EveryColumnRoundTrips)
{
    auto book = FullBook();
    Await(StorageManager::SaveBook(book));
    auto stored = Await(StorageManager::LoadBook(book->Id));
    ExpectSameRecord(*book, *stored);

    // The empty record: null texts, no optional values, no status.
    auto empty = std::make_shared<Book>();
    // The default-constructed book is given an id of its own, since the record is looked up by it.
    empty->Id = QUuid::createUuid();
    Await(StorageManager::SaveBook(empty));
    auto storedEmpty = Await(StorageManager::LoadBook(empty->Id));
    ExpectSameRecord(*empty, *storedEmpty);
    EXPECT_TRUE(storedEmpty->FriendlyName.isNull());
    EXPECT_FALSE(storedEmpty->DateCreate.isValid());

    // An empty text stays empty, not missing.
    empty->Color = QStringLiteral("");
    // Saves under the same id, so this replaces the row with the null Color by one with an empty
    // Color.
    Await(StorageManager::SaveBook(empty));
    auto storedEmptyText = Await(StorageManager::LoadBook(empty->Id));
    EXPECT_FALSE(storedEmptyText->Color.isNull());
    EXPECT_TRUE(storedEmptyText->Color.isEmpty());
}

TEST_F(BooksTable, FileKeepsTheEncodingsOfTheFormat)
{
    auto book = FullBook();
    // Given in upper case with braces, to show that the stored text is normalised to 36 lower-case
    // characters without them.
    book->Id = QUuid::fromString(QStringLiteral("{3F2504E0-4F89-11D3-9A0C-0305E82C3301}"));
    book->DateCreate = QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC);
    book->DateLastRead.reset();
    book->SyncSize.reset();
    book->FriendlyName = QString();
    Await(StorageManager::SaveBook(book));

    RawDb raw(DbPath());
    // The table holds a single row here, so LIMIT 1 needs no ordering.
    const std::string where = " FROM \"Book\" LIMIT 1";
    EXPECT_EQ(raw.Text("SELECT Id" + where), "3f2504e0-4f89-11d3-9a0c-0305e82c3301");
    EXPECT_EQ(raw.Text("SELECT length(FolderId)" + where), "36");
    EXPECT_EQ(raw.Text("SELECT FolderId = lower(FolderId)" + where), "1");
    // Dates are stored as 100-nanosecond ticks counted from the start of year 1. From there to
    // 2000-01-01 is 730119 days, and 730119 × 864000000000 ticks per day gives 630822816000000000.
    EXPECT_EQ(raw.Text("SELECT DateCreate" + where), "630822816000000000");
    EXPECT_EQ(raw.Text("SELECT typeof(DateLastRead)" + where), "null");
    EXPECT_EQ(raw.Text("SELECT typeof(SyncSize)" + where), "null");
    EXPECT_EQ(raw.Text("SELECT typeof(FriendlyName)" + where), "null");
    // Booleans are stored as 1 and 0; the concatenation reads manga 1, hidden 1, downloading 0.
    EXPECT_EQ(raw.Text("SELECT IsManga || IsHidden || IsDownloading" + where), "110");
    // Enumerations are stored by number, so these values belong to the file format: Completed is
    // 2, Epub is 6 and GoogleDrive is 3. Reordering the enumerators would change the meaning of
    // existing rows.
    EXPECT_EQ(raw.Text("SELECT Status || '/' || Type || '/' || FolderType" + where), "2/6/3");
    EXPECT_EQ(raw.Text("SELECT typeof(ScrollOffsetX)" + where), "real");
    EXPECT_EQ(raw.Int("PRAGMA user_version"), 0);

    // Declared types, in order.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Id", "varchar(36)"}, {"DateCreate", "bigint"}, {"DateLastRead", "bigint"}, {"FileName", "varchar"},
        {"FriendlyName", "varchar"}, {"FullPath", "varchar"}, {"CurrentPage", "integer"}, {"PageCount", "integer"},
        {"IsMangaSet", "integer"}, {"IsManga", "integer"}, {"ScrollOffsetX", "float"}, {"ScrollOffsetY", "float"},
        {"Color", "varchar"}, {"FolderId", "varchar(36)"}, {"Status", "integer"}, {"Type", "integer"},
        {"HasThumbnail", "integer"}, {"HasLargeThumbnail", "integer"}, {"HasWideThumbnail", "integer"},
        {"FailedThumbnailCount", "integer"}, {"IsPortrait", "integer"}, {"IsIsolatedFile", "integer"},
        {"IsRemote", "integer"}, {"IsDownloading", "integer"}, {"IsDownloaded", "integer"}, {"FolderType", "integer"},
        {"IsCopiedLocally", "integer"}, {"TotalBytes", "integer"}, {"IsFavorite", "integer"}, {"IsHidden", "integer"},
        {"IsAvailableInKidsCorner", "integer"}, {"LocalSaveDate", "bigint"}, {"SyncSize", "integer"},
    };
    // cid is SQLite's zero-based column position, so the index into the expected list checks the
    // order as well as the names. Types are lowered first because only the spelling matters, not
    // its case.
    for (size_t i = 0; i < expected.size(); ++i) {
        const std::string at = " FROM pragma_table_info('Book') WHERE cid = " + std::to_string(i);
        EXPECT_EQ(raw.Text("SELECT name" + at), expected[i].first);
        EXPECT_EQ(raw.Text("SELECT lower(type)" + at), expected[i].second);
    }
    EXPECT_EQ(raw.Text("SELECT pk FROM pragma_table_info('Book') WHERE name = 'Id'"), "1");
    // The column name is quoted because NOTNULL is also an SQLite keyword.
    EXPECT_EQ(raw.Text("SELECT \"notnull\" FROM pragma_table_info('Book') WHERE name = 'Id'"), "1");
}

TEST_F(BooksTable, DatesAreInstantsAcrossEraAndDaylightSaving)
{
    // The named zone comes from the time zone data available to Qt; without it the cases below
    // would have no meaning, so the test stops.
    const QTimeZone paris("Europe/Paris");
    ASSERT_TRUE(paris.isValid());
    // The first four lie before 1970 and so have negative epoch milliseconds. The two spring times
    // look an hour and two seconds apart on the clock but are 00:59:59 and 01:00:01 UTC, two
    // seconds apart. The autumn time 02:30 occurs twice that night, so storing local clock time
    // would lose which one was meant.
    const QDateTime cases[] = {
        QDateTime(QDate(1969, 7, 20), QTime(20, 17, 40), Qt::UTC),
        QDateTime(QDate(1900, 1, 1), QTime(0, 0, 0, 1), Qt::UTC),
        QDateTime(QDate(1, 1, 2), QTime(0, 0), Qt::UTC),
        QDateTime(QDate(1969, 12, 31), QTime(23, 59, 59, 999), Qt::UTC),
        // Just before and after the spring change, and inside the repeated autumn hour.
        QDateTime(QDate(2021, 3, 28), QTime(1, 59, 59), paris),
        QDateTime(QDate(2021, 3, 28), QTime(3, 0, 1), paris),
        QDateTime(QDate(2021, 10, 31), QTime(2, 30), paris),
        QDateTime::currentDateTime(),
    };
    for (const QDateTime& when : cases) {
        auto book = std::make_shared<Book>(QStringLiteral("/x.cbz"), QString());
        book->DateCreate = when;
        book->DateLastRead = when;
        // One millisecond more than the other two dates, so mixing up the columns would show. For
        // the last millisecond of 1969 it also crosses from -1 to 0.
        book->LocalSaveDate = when.addMSecs(1);
        Await(StorageManager::SaveBook(book));
        auto stored = Await(StorageManager::LoadBook(book->Id));
        EXPECT_EQ(stored->DateCreate.toMSecsSinceEpoch(), when.toMSecsSinceEpoch()) << when.toString(Qt::ISODateWithMs).toStdString();
        // QDateTime equality compares instants, so the loaded value may carry another time zone
        // than the one saved.
        EXPECT_EQ(*stored->DateLastRead, when);
        EXPECT_EQ(*stored->LocalSaveDate, when.addMSecs(1));
        EXPECT_EQ(DateTicks::FromDateTime(*stored->DateLastRead), DateTicks::FromDateTime(when));
    }
    // Finer ticks than milliseconds, as the original program wrote them, round toward the past.
    EXPECT_EQ(DateTicks::ToDateTime(DateTicks::UnixEpochTicks - 1).toMSecsSinceEpoch(), -1);
    // A millisecond has 10000 ticks. 19999 ticks after the epoch is 1.9999 ms and gives 1; one
    // tick before it is -0.0001 ms and gives -1, where plain integer division would give 0.
    EXPECT_EQ(DateTicks::ToDateTime(DateTicks::UnixEpochTicks + 19999).toMSecsSinceEpoch(), 1);
}

TEST_F(BooksTable, SavingTwiceKeepsOneRow)
{
    auto book = FullBook();
    Await(StorageManager::SaveBook(book));
    // The same id is saved again with another page, which must replace the row and not add one.
    book->CurrentPage = 30;
    Await(StorageManager::SaveBook(book));
    EXPECT_EQ(Db().Count(), 1);
    EXPECT_EQ(Await(StorageManager::LoadBook(book->Id))->CurrentPage, 30);
}

TEST_F(BooksTable, FailedSaveKeepsTheOldRowAndReachesTheCaller)
{
    auto book = FullBook();
    Await(StorageManager::SaveBook(book));
    RawDb raw(DbPath());
    // The trigger fires on inserts alone, so the test relies on saving an existing book also going
    // through an INSERT. It refuses page 99 and lets other saves through; RAISE(ABORT) undoes the
    // statement that set it off.
    ASSERT_EQ(raw.Exec("CREATE TRIGGER refuse BEFORE INSERT ON Book WHEN NEW.CurrentPage = 99 "
                       "BEGIN SELECT RAISE(ABORT, 'refused'); END;"),
              SQLITE_OK);
    book->CurrentPage = 99;
    EXPECT_THROW(Await(StorageManager::SaveBook(book)), DatabaseException);
    // Page 12 from the first save must still be there: a save that removed the old row before
    // inserting, without undoing that on failure, would lose it.
    EXPECT_EQ(raw.Int("SELECT CurrentPage FROM Book WHERE Id = '" + IdOf(*book) + "'"), 12);
    EXPECT_EQ(Db().Count(), 1);
    // The storage lock has to be given back on the exception path too, or the next operation would
    // wait on it.
    EXPECT_FALSE(StorageManager::StorageLock().IsLocked());
}

TEST_F(BooksTable, SaveWaitsOutAWriterOnAnotherConnection)
{
    auto book = FullBook();
    Await(StorageManager::SaveBook(book));

    // Another connection holds the file for longer than the busy time-out of both attempts.
    {
        // This writer lives in its own block so that it's gone before the second half opens
        // another one.
        RawDb writer(DbPath());
        ASSERT_EQ(writer.Exec("BEGIN EXCLUSIVE"), SQLITE_OK);
        book->CurrentPage = 20;
        // Caught by hand because EXPECT_THROW checks the type but gives no access to ErrorKind.
        try {
            Await(StorageManager::SaveBook(book));
            ADD_FAILURE() << "the save went through a locked file";
        } catch (const DatabaseException& error) {
            EXPECT_EQ(error.ErrorKind, DatabaseException::Kind::Busy);
        }
        writer.Exec("ROLLBACK");
    }
    // The book in memory says 20, but that save failed, so the file still holds 12.
    EXPECT_EQ(Await(StorageManager::LoadBook(book->Id))->CurrentPage, 12);

    // The writer lets go once the first attempt has failed: the second attempt succeeds.
    RawDb writer(DbPath());
    ASSERT_EQ(writer.Exec("BEGIN EXCLUSIVE"), SQLITE_OK);
    // A message handler is a plain function pointer, so the lambda can't capture a local; a static
    // variable is reachable without capture. It's reset on the next line because it keeps its
    // value if the test runs again in the same process.
    static bool firstAttemptFailed;
    firstAttemptFailed = false;
    // The log line is the signal that the first attempt has failed. The test depends on the words
    // "trying once more" in that message, so changing them there means changing them here.
    auto previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& message) {
        if (message.contains(QLatin1String("trying once more")))
            firstAttemptFailed = true;
    });
    // The timer fires only while this thread's event loop runs, so the save has to wait without
    // blocking it. Polling the flag makes the release follow the first failure, whatever the busy
    // time-out is.
    QTimer release;
    QObject::connect(&release, &QTimer::timeout, [&] {
        if (firstAttemptFailed) {
            // Ends the empty transaction and so drops the lock. The timer is then stopped, since a
            // second COMMIT would have no transaction to end.
            writer.Exec("COMMIT");
            release.stop();
        }
    });
    release.start(5);
    book->CurrentPage = 21;
    Await(StorageManager::SaveBook(book));
    // The earlier handler goes back as soon as the save returns, so later messages are no longer
    // swallowed.
    qInstallMessageHandler(previous);
    // Shows that the save really met the lock and got through on the retry, and not because the
    // lock was already gone.
    EXPECT_TRUE(firstAttemptFailed);
    EXPECT_EQ(Await(StorageManager::LoadBook(book->Id))->CurrentPage, 21);
    EXPECT_EQ(Db().Count(), 1);
}

TEST_F(BooksTable, SaveBooksWritesAllOrNothing)
{
    auto first = FullBook();
    Await(StorageManager::SaveBook(first));
    std::vector<BookPtr> books;
    for (int i = 0; i < 50; ++i)
        books.push_back(std::make_shared<Book>(QStringLiteral("/b%1.cbz").arg(i), QString()));
    // The batch mixes 50 new books with one already stored. Saving gives 51 rows, because that one
    // is updated in place.
    first->CurrentPage = 1;
    books.push_back(first);
    Await(StorageManager::SaveBooks(books));
    EXPECT_EQ(Db().Count(), 51);
    EXPECT_EQ(Await(StorageManager::LoadBook(first->Id))->CurrentPage, 1);

    RawDb raw(DbPath());
    // Matches on FriendlyName, which a book created with an empty name takes from its file name
    // without the extension: /poison.cbz becomes "poison".
    ASSERT_EQ(raw.Exec("CREATE TRIGGER refuse BEFORE INSERT ON Book WHEN NEW.FriendlyName = 'poison' "
                       "BEGIN SELECT RAISE(ABORT, 'refused'); END;"),
              SQLITE_OK);
    first->CurrentPage = 2;
    auto poison = std::make_shared<Book>(QStringLiteral("/poison.cbz"), QString());
    auto after = std::make_shared<Book>(QStringLiteral("/after.cbz"), QString());
    // The order matters: the first book is written before the refused one, so its page 2 has to be
    // rolled back, and the third must not be stored after the failure. The count stays at 51 and
    // the first book's page at 1.
    EXPECT_THROW(Await(StorageManager::SaveBooks({first, poison, after})), DatabaseException);
    EXPECT_EQ(Db().Count(), 51);
    EXPECT_EQ(Await(StorageManager::LoadBook(first->Id))->CurrentPage, 1);
}

TEST_F(BooksTable, LoadBooksFillsStubsAndHandsBackTheMissing)
{
    auto a = FullBook();
    auto c = std::make_shared<Book>(QStringLiteral("/c.pdf"), QString());
    c->PageCount = 5;
    c->CurrentPage = 1;
    Await(StorageManager::SaveBooks({a, c}));

    auto stub = [](const QUuid& id) {
        auto s = std::make_shared<Book>();
        s->Id = id;
        return s;
    };
    // The unknown id sits between two known ones, so a miss must not end the loading or shift
    // later results to the wrong stub.
    auto stubA = stub(a->Id);
    auto stubB = stub(QUuid::createUuid());
    auto stubC = stub(c->Id);
    const auto missing = Await(StorageManager::LoadBooks({stubA, stubB, stubC}));
    ASSERT_EQ(missing.size(), 1u);
    // Compares pointers: the result holds the caller's own stub, not a copy of it.
    EXPECT_EQ(missing.front(), stubB);
    ExpectSameRecord(*a, *stubA);
    EXPECT_EQ(stubC->FriendlyName, QStringLiteral("c"));
    // No status was ever set on this book. Page 1 of 5 was saved as InProgress, so the loaded
    // record has a stored status.
    EXPECT_EQ(*stubC->StoredStatus(), BookStatus::InProgress);
}

TEST_F(BooksTable, LoadBooksOfNothingTouchesNothing)
{
    QFile::remove(DbPath());
    // The test holds the storage lock itself, so a call that tried to take it would wait on this
    // holder. With the file removed as well, an empty request must return without locking or
    // creating anything.
    auto held = StorageManager::StorageLock().TryLock();
    ASSERT_TRUE(held.has_value());
    EXPECT_TRUE(Await(StorageManager::LoadBooks({})).empty());
    EXPECT_FALSE(QFile::exists(DbPath()));
}

TEST_F(BooksTable, RowsThatDoNotReadAreSkipped)
{
    auto good = FullBook();
    Await(StorageManager::SaveBook(good));
    RawDb raw(DbPath());
    // Each bad row below has one unreadable value and is otherwise acceptable, so a skip can be
    // traced to a single column: the id, type 42, status 7, folder id 'zzz' or folder type -1.
    const std::string cols = "(Id, DateCreate, FriendlyName, Type, FolderType, Status, FolderId)";
    ASSERT_EQ(raw.Exec("INSERT INTO Book " + cols + " VALUES ('not-a-guid', 0, 'bad id', 1, 0, 0, NULL)"), SQLITE_OK);
    ASSERT_EQ(raw.Exec("INSERT INTO Book " + cols + " VALUES ('11111111-1111-1111-1111-111111111111', 0, 'bad type', 42, 0, 0, NULL)"), SQLITE_OK);
    ASSERT_EQ(raw.Exec("INSERT INTO Book " + cols + " VALUES ('22222222-2222-2222-2222-222222222222', 0, 'bad status', 1, 0, 7, NULL)"), SQLITE_OK);
    ASSERT_EQ(raw.Exec("INSERT INTO Book " + cols + " VALUES ('33333333-3333-3333-3333-333333333333', 0, 'bad folder', 1, 0, 0, 'zzz')"), SQLITE_OK);
    ASSERT_EQ(raw.Exec("INSERT INTO Book " + cols + " VALUES ('44444444-4444-4444-4444-444444444444', 0, 'bad kind', 1, -1, 0, NULL)"), SQLITE_OK);
    // Upper-case digits and a missing folder id still read.
    ASSERT_EQ(raw.Exec("INSERT INTO Book " + cols + " VALUES ('ABCDEFAB-1111-1111-1111-111111111111', 0, 'upper', 1, 0, NULL, NULL)"), SQLITE_OK);

    const auto result = Db().ReadAll();
    // Five rows are skipped and two are read, the good one and the upper-case one, so a bad row
    // doesn't spoil the reading of its neighbours.
    EXPECT_EQ(result.Skipped, 5);
    ASSERT_EQ(result.Rows.size(), 2u);

    auto stubGood = std::make_shared<Book>();
    stubGood->Id = good->Id;
    auto stubUpper = std::make_shared<Book>();
    stubUpper->Id = QUuid::fromString(QStringLiteral("abcdefab-1111-1111-1111-111111111111"));
    auto stubBad = std::make_shared<Book>();
    // This row exists but its type can't be read; to the caller that looks the same as a row that
    // isn't there.
    stubBad->Id = QUuid::fromString(QStringLiteral("11111111-1111-1111-1111-111111111111"));
    const auto missing = Await(StorageManager::LoadBooks({stubGood, stubBad, stubUpper}));
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_EQ(missing.front(), stubBad);
    EXPECT_EQ(stubGood->FriendlyName, good->FriendlyName);
    EXPECT_EQ(stubUpper->FriendlyName, QStringLiteral("upper"));
    EXPECT_TRUE(stubUpper->FolderId.isNull());
}

TEST_F(BooksTable, ATableWrittenByTheOriginalProgramLoads)
{
    // A version-0 file upgraded by adding Color at the end, with a row as the original wrote it.
    QFile::remove(DbPath());
    {
        RawDb raw(DbPath());
        // Color comes last here, while a newly created table has it between ScrollOffsetY and
        // FolderId. Reading columns by fixed position would shift the values after the offsets, so
        // they have to be found by name.
        ASSERT_EQ(raw.Exec("CREATE TABLE \"Book\"(\"Id\" varchar(36) primary key not null, \"DateCreate\" bigint, "
                           "\"DateLastRead\" bigint, \"FileName\" varchar, \"FriendlyName\" varchar, \"FullPath\" varchar, "
                           "\"CurrentPage\" integer, \"PageCount\" integer, \"IsMangaSet\" integer, \"IsManga\" integer, "
                           "\"ScrollOffsetX\" float, \"ScrollOffsetY\" float, \"FolderId\" varchar(36), \"Status\" integer, "
                           "\"Type\" integer, \"HasThumbnail\" integer, \"HasLargeThumbnail\" integer, "
                           "\"HasWideThumbnail\" integer, \"FailedThumbnailCount\" integer, \"IsPortrait\" integer, "
                           "\"IsIsolatedFile\" integer, \"IsRemote\" integer, \"IsDownloading\" integer, "
                           "\"IsDownloaded\" integer, \"FolderType\" integer, \"IsCopiedLocally\" integer, "
                           "\"TotalBytes\" integer, \"IsFavorite\" integer, \"IsHidden\" integer, "
                           "\"IsAvailableInKidsCorner\" integer, \"LocalSaveDate\" bigint, \"SyncSize\" integer);"
                           "ALTER TABLE Book ADD COLUMN Color varchar(7); PRAGMA user_version = 1;"),
                  SQLITE_OK);
        // The insert has no column list, so its values follow the table order above, ending with
        // Color. The creation date carries 1234567 ticks past midnight, finer than the
        // milliseconds a QDateTime can hold.
        ASSERT_EQ(raw.Exec("INSERT INTO Book VALUES ('d3b07384-d9a0-4c9b-8f1e-2c5b0a9e1f00', 637450560001234567, NULL, "
                           "'Vol 2.cbr', 'Vol 2', 'D:\\Comics\\Vol 2.cbr', 3, 24, 1, 0, 0.0, 120.5, "
                           "'9f86d081-884c-4d63-9a2f-e8a6c1a2b3c4', 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, "
                           "NULL, 1048576, '#E81123')"),
                  SQLITE_OK);
    }
    auto stub = std::make_shared<Book>();
    stub->Id = QUuid::fromString(QStringLiteral("d3b07384-d9a0-4c9b-8f1e-2c5b0a9e1f00"));
    const auto missing = Await(StorageManager::LoadBooks({stub}));
    EXPECT_TRUE(missing.empty());
    EXPECT_EQ(stub->FriendlyName, QStringLiteral("Vol 2"));
    EXPECT_EQ(stub->FullPath, QStringLiteral("D:\\Comics\\Vol 2.cbr"));
    EXPECT_EQ(stub->Color, QStringLiteral("#E81123"));
    EXPECT_EQ(stub->Status(), BookStatus::InProgress);
    EXPECT_EQ(stub->Type, BookType::Cbr);
    EXPECT_EQ(stub->ScrollOffsetY, 120.5);
    EXPECT_TRUE(stub->IsFavorite);
    EXPECT_EQ(stub->SyncSize, 1048576);
    // 2021-01-01T00:00:00.1234567Z, to the millisecond.
    EXPECT_EQ(stub->DateCreate.toUTC(), QDateTime(QDate(2021, 1, 1), QTime(0, 0, 0, 123), Qt::UTC));
    EXPECT_FALSE(stub->DateLastRead.has_value());
    // Loading must not raise or reset the file's version number.
    EXPECT_EQ(Db().UserVersion(), 1);

    // Saved again, the row keeps its exact ticks; a date that changes takes its own.
    const std::string createdSql = "SELECT DateCreate FROM Book";
    // Only the page changes. The date in memory has lost its last 4567 ticks, so writing it back
    // as converted would alter the column; the untouched date must keep the stored value.
    stub->CurrentPage = 4;
    Await(StorageManager::SaveBook(stub));
    EXPECT_EQ(RawDb(DbPath()).Int(createdSql), 637450560001234567LL);
    const auto reloaded = Await(StorageManager::LoadBook(stub->Id));
    // Repeats the check for a record that came from LoadBook and is written by SaveBooks, the
    // other load and save pair.
    Await(StorageManager::SaveBooks({reloaded}));
    EXPECT_EQ(RawDb(DbPath()).Int(createdSql), 637450560001234567LL);
    reloaded->DateCreate = reloaded->DateCreate.addSecs(1);
    reloaded->DateLastRead = QDateTime(QDate(2022, 5, 1), QTime(8, 0), Qt::UTC);
    Await(StorageManager::SaveBook(reloaded));
    // The changed date is written from its milliseconds: midnight plus 1.123 seconds is
    // 637450560000000000 + 11230000 ticks. The old 4567 extra ticks no longer apply and are
    // dropped.
    EXPECT_EQ(RawDb(DbPath()).Int(createdSql), 637450560011230000LL);
    EXPECT_EQ(RawDb(DbPath()).Int("SELECT DateLastRead FROM Book"),
              DateTicks::FromDateTime(QDateTime(QDate(2022, 5, 1), QTime(8, 0), Qt::UTC)));
}

TEST_F(BooksTable, CreateTableCompletesAnOlderTable)
{
    QFile::remove(DbPath());
    {
        RawDb raw(DbPath());
        ASSERT_EQ(raw.Exec("CREATE TABLE \"Book\"(\"Id\" varchar(36) primary key not null, \"FriendlyName\" varchar);"
                           "INSERT INTO Book VALUES ('d3b07384-d9a0-4c9b-8f1e-2c5b0a9e1f00', 'kept');"),
                  SQLITE_OK);
    }
    // The first call adds the 31 columns missing from the two-column table and keeps its row; the
    // second must find nothing to add and not fail.
    Db().CreateTable();
    Db().CreateTable();
    RawDb raw(DbPath());
    EXPECT_EQ(raw.Int("SELECT count(*) FROM pragma_table_info('Book')"), 33);
    EXPECT_EQ(raw.Text("SELECT lower(type) FROM pragma_table_info('Book') WHERE name = 'SyncSize'"), "integer");
    EXPECT_EQ(raw.Text("SELECT FriendlyName FROM Book"), "kept");
    Db().SetUserVersion(1);
    EXPECT_EQ(Db().UserVersion(), 1);
    // Column names can't be bound as SQL parameters and have to go into the statement text, so a
    // name that isn't a plain identifier is refused with an argument error and not a database one.
    EXPECT_THROW(Db().AddColumn(QStringLiteral("x; DROP TABLE Book"), QStringLiteral("integer")),
                 Quillbeck::Framework::Utils::ArgumentException);
}
