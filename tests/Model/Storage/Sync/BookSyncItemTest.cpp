// Records of the roaming file: how a status is written, which lines read, how a status
// lands on a book.
#include "SyncFixture.h"

#include "Framework/Utils/Exceptions.h"

#include <sqlite3.h>

namespace SyncTest {
namespace {

using Quillbeck::Framework::Utils::FormatException;

// The 789 milliseconds are there to be lost: a record holds whole seconds. For the expected text,
// Unix time 1709296496 plus 62135596800 seconds from year 1 to 1970 gives 63844893296.
const QDateTime kMoment(QDate(2024, 3, 1), QTime(12, 34, 56, 789), Qt::UTC);
// 2024-03-01 12:34:56 UTC in whole seconds since 0001-01-01.
const QString kSeconds = QStringLiteral("63844893296");

TEST(BookSyncItemFormat, RecordsCarryTimeTokenTypeNameAndSize)
{
    struct Case
    {
        const char* what;
        BookType type;
        // Without a value the status is derived from the position, as the fourth case below shows.
        std::optional<BookStatus> status;
        int page, count;
        QString expected;
    };
    // Pages count from 0, so page 39 of 40 is the last one and gives "*" when no status is set. A
    // position is written only for a book in progress; the other two statuses drop it. The type
    // field is 1 for an image folder and 0 for the Cbz and Pdf books.
    const Case cases[] = {
        {"in progress", BookType::Cbz, BookStatus::InProgress, 12, 40, kSeconds + ":12/40:0:Example.cbz:1048576"},
        {"not read", BookType::Cbz, BookStatus::NotRead, 12, 40, kSeconds + ":_:0:Example.cbz:1048576"},
        {"completed", BookType::Pdf, BookStatus::Completed, 12, 40, kSeconds + ":*:0:Example.cbz:1048576"},
        {"derived from the last page", BookType::Cbz, std::nullopt, 39, 40, kSeconds + ":*:0:Example.cbz:1048576"},
        {"image folder", BookType::Folder, BookStatus::InProgress, 0, 7, kSeconds + ":0/7:1:Example.cbz:1048576"},
    };
    for (const Case& c : cases) {
        Book book(QStringLiteral("/comics/Example.cbz"), QString());
        book.Type = c.type;
        book.SetStatus(c.status);
        book.CurrentPage = c.page;
        book.PageCount = c.count;
        BookSyncItem item(book, 1048576);
        // The constructor stamps the item with the current time, so a fixed moment replaces it to
        // make the text predictable.
        item.SyncedAt = kMoment;
        EXPECT_EQ(item.AsCsv(), c.expected) << c.what;
    }
}

TEST(BookSyncItemFormat, NewStatusesAreStampedInUtc)
{
    Book book(QStringLiteral("/comics/Example.cbz"), QString());
    const QDateTime before = QDateTime::currentDateTimeUtc();
    const BookSyncItem item(book, 1);
    EXPECT_EQ(item.SyncedAt.timeSpec(), Qt::UTC);
    EXPECT_LE(before.msecsTo(item.SyncedAt), 1000);
    // The written time counts from the year 1 while Qt counts from 1970; EpochSeconds is the
    // distance between the two.
    EXPECT_EQ(item.SyncedAtSeconds(), item.SyncedAt.toSecsSinceEpoch() + BookSyncItem::EpochSeconds);
}

TEST(BookSyncItemFormat, NamesComeBackWhole)
{
    // A name may hold the separator itself, so a reader cannot simply split at colons. In
    // "…:3/9:0:Vol:2:1048576" the name is what lies between the third colon and the last one,
    // "Vol:2".
    const QString names[] = {
        QStringLiteral("Example.cbz"),   QStringLiteral("Vol: 1.cbz"),   QStringLiteral("a:b:c.cbz"),
        QStringLiteral(":leading.cbz"),  QStringLiteral("Vol:2"),        QStringLiteral("ünïcødé 漫画 12.cbr"),
        QStringLiteral("with  spaces "), QStringLiteral("trailing:.cbz"),
    };
    for (const QString& name : names) {
        const BookSyncItem item(kMoment, BookSyncItemType::File, name, 1048576, QStringLiteral("3/9"));
        ASSERT_TRUE(item.CanBeWritten()) << name.toStdString();
        // The line break is passed along with the record, so the reader must drop it before it
        // reads the size.
        const auto back = BookSyncItem::ParseLine(item.AsCsv() + QStringLiteral("\r\n"));
        ASSERT_TRUE(back.has_value()) << name.toStdString();
        EXPECT_EQ(back->Name, name);
        EXPECT_EQ(back->Size, 1048576);
        EXPECT_EQ(back->CurrentPage, QStringLiteral("3/9"));
        // The milliseconds were not written, so the time comes back as 12:34:56 exactly.
        EXPECT_EQ(back->SyncedAt, kMoment.addMSecs(-789));
    }
}

TEST(BookSyncItemFormat, NamesThatWouldBreakTheLineAreNotWritable)
{
    // Each of the first three names holds a character that ends a line, U+2028 being the Unicode
    // line separator. The last is empty, which the reader would refuse.
    for (const QString& name : {QStringLiteral("a\nb.cbz"), QStringLiteral("a\rb.cbz"), QStringLiteral("a\u2028b"),
                                QString()}) {
        const BookSyncItem item(kMoment, BookSyncItemType::File, name, 1, QStringLiteral("_"));
        EXPECT_FALSE(item.CanBeWritten()) << name.toStdString();
    }
    // Even handed to the writer, such an item never reaches the text.
    const QList<BookSyncItem> items{
        BookSyncItem(kMoment, BookSyncItemType::File, QStringLiteral("x\r\n1:_:0:Injected.cbz:5"), 1, QStringLiteral("_")),
        BookSyncItem(kMoment, BookSyncItemType::File, QStringLiteral("Fine.cbz"), 2, QStringLiteral("_"))};
    // If the first name were written as it is, its second half would stand on a line of its own
    // and read as a valid record for "Injected.cbz". The item is left out whole, and the good one
    // after it is still written.
    const QByteArray text = RoamingStatusFile::BuildText(items, 92160);
    EXPECT_EQ(text, kSeconds.toUtf8() + ":_:0:Fine.cbz:2\r\n");
}

TEST(BookSyncItemParse, LinesThatDoNotReadAreSkipped)
{
    // The bad lines below are mostly this one with a single field spoiled, so a line that is
    // refused points to that field's rule.
    const QString good = kSeconds + QStringLiteral(":12/40:0:Good.cbz:100");
    struct Case
    {
        const char* what;
        QString line;
    };
    // Several values sit just past an edge. 315537897600 is the first second of the year 10000,
    // and 2147483648 is one more than a signed 32-bit number holds. Page 40 of 40 is refused
    // because the last page is 39. The count 4294967296 would wrap to 0 if it were cut to 32 bits.
    const Case bad[] = {
        {"four fields", kSeconds + ":12/40:0:Good.cbz"},
        {"three fields", kSeconds + ":12/40:0"},
        {"truncated", kSeconds.left(5)},
        {"time not a number", "abc:12/40:0:Good.cbz:100"},
        {"negative time", "-5:12/40:0:Good.cbz:100"},
        {"time with a sign", "+5:12/40:0:Good.cbz:100"},
        {"time beyond year 9999", "315537897600:12/40:0:Good.cbz:100"},
        {"time beyond 64 bits", "99999999999999999999999:12/40:0:Good.cbz:100"},
        {"empty time", ":12/40:0:Good.cbz:100"},
        {"size not a number", kSeconds + ":12/40:0:Good.cbz:big"},
        {"size beyond 32 bits", kSeconds + ":12/40:0:Good.cbz:2147483648"},
        {"negative size beyond 32 bits", kSeconds + ":12/40:0:Good.cbz:-2147483649"},
        {"size with a plus sign", kSeconds + ":12/40:0:Good.cbz:+100"},
        {"size that is only a sign", kSeconds + ":12/40:0:Good.cbz:-"},
        {"type 2", kSeconds + ":12/40:2:Good.cbz:100"},
        {"empty type", kSeconds + ":12/40::Good.cbz:100"},
        {"type with blanks", kSeconds + ":12/40: 0:Good.cbz:100"},
        {"type as a word", kSeconds + ":12/40:file:Good.cbz:100"},
        {"size with blanks", kSeconds + ":12/40:0:Good.cbz: 100"},
        {"empty size", kSeconds + ":12/40:0:Good.cbz:"},
        {"empty name", kSeconds + ":12/40:0::100"},
        {"page without count", kSeconds + ":12:0:Good.cbz:100"},
        {"page not a number", kSeconds + ":a/40:0:Good.cbz:100"},
        {"negative page", kSeconds + ":-1/40:0:Good.cbz:100"},
        {"page past the end", kSeconds + ":40/40:0:Good.cbz:100"},
        {"no pages", kSeconds + ":0/0:0:Good.cbz:100"},
        {"negative count", kSeconds + ":1/-40:0:Good.cbz:100"},
        {"three numbers", kSeconds + ":1/2/3:0:Good.cbz:100"},
        {"count beyond 32 bits", kSeconds + ":1/4294967296:0:Good.cbz:100"},
        {"empty token", kSeconds + "::0:Good.cbz:100"},
        {"unknown token", kSeconds + ":#:0:Good.cbz:100"},
        {"no separators", "garbage"},
    };
    for (const Case& c : bad) {
        EXPECT_FALSE(BookSyncItem::ParseLine(c.line).has_value()) << c.what;
        // The bad line and an empty one stand between two good records. Exactly two items must
        // come out, so a bad line neither stops the reading nor takes its neighbours with it.
        const QString text = good + "\r\n" + c.line + "\r\n\r\n" + good + "\n";
        EXPECT_EQ(BookSyncItem::ParseText(text).size(), 2) << c.what;
    }
}

TEST(BookSyncItemParse, FieldsReadAsTheyWereWritten)
{
    // The text starts with a byte order mark, mixes both kinds of line break and ends without one;
    // none of this may cost a record.
    const QString text = QChar(QChar::ByteOrderMark) + kSeconds + ":*:1:Folder book:7\r\n" + kSeconds
                       + ":_:0:Plain.cbz:0\n" + kSeconds + ":5/6:1:Last.cbz:2147483647\n" + kSeconds
                       + ":1/9:0:Huge.cbz:-1073741819\n" + kSeconds + ":*:0:Biggest.cbz:-2147483648";
    const QList<BookSyncItem> items = BookSyncItem::ParseText(text);
    // The checks below index the list, so the test stops here if the count is wrong.
    ASSERT_EQ(items.size(), 5);
    EXPECT_EQ(items[0].Type, BookSyncItemType::Folder);
    EXPECT_EQ(items[0].Name, QStringLiteral("Folder book"));
    EXPECT_EQ(items[0].CurrentPage, QStringLiteral("*"));
    EXPECT_EQ(items[1].Type, BookSyncItemType::File);
    EXPECT_EQ(items[1].Size, 0);
    EXPECT_EQ(items[2].Name, QStringLiteral("Last.cbz")) << "the last line needs no line break";
    EXPECT_EQ(items[2].Size, 2147483647);
    EXPECT_EQ(items[2].SyncedAt, QDateTime(QDate(2024, 3, 1), QTime(12, 34, 56), Qt::UTC));
    // Books of 2 to 4 GiB carry their low 32 bits as a negative number.
    EXPECT_EQ(items[3].Size, -1073741819);
    // Written as a subtraction because 2147483648 does not fit an int before the minus is applied.
    // As a size it stands for exactly 2 GiB, and -1073741819 above stands for 4294967296 -
    // 1073741819 = 3221225477 bytes.
    EXPECT_EQ(items[4].Size, -2147483647 - 1);
    EXPECT_TRUE(items[3].CanBeWritten());
    // The negative size is written back unchanged, so a large book survives a trip through the
    // file.
    EXPECT_EQ(items[3].AsCsv(), kSeconds + ":1/9:0:Huge.cbz:-1073741819");
}

TEST(BookSyncItemParse, SameBookMeansSameNameAndSize)
{
    // Time, type and token play no part in the comparison: the second check changes all three and
    // still matches. The size and the exact case of the name do count.
    const BookSyncItem a(kMoment, BookSyncItemType::File, QStringLiteral("A.cbz"), 10, QStringLiteral("_"));
    EXPECT_TRUE(a.IsEqualTo(a));
    EXPECT_TRUE(a.IsEqualTo(BookSyncItem(kMoment.addDays(1), BookSyncItemType::Folder, "A.cbz", 10, "*")));
    EXPECT_FALSE(a.IsEqualTo(BookSyncItem(kMoment, BookSyncItemType::File, "A.cbz", 11, "_")));
    EXPECT_FALSE(a.IsEqualTo(BookSyncItem(kMoment, BookSyncItemType::File, "a.cbz", 10, "_")));
}

// Applying a status to a book and storing it.
class SynchronizeBookTest : public SyncFixture
{
};

TEST_F(SynchronizeBookTest, TokensSetPositionAndStatusAndTheBookIsSaved)
{
    Device& device = NewDevice(QStringLiteral("device"));
    struct Case
    {
        const char* token;
        BookStatus status;
        int page, count;
    };
    // Only a token with numbers moves the position. "*" and "_" change the status and leave page 3
    // of 100 as the book had it. "39/40" stays in progress although it is the last page, because
    // the token states the status and nothing is derived.
    const Case cases[] = {
        {"12/40", BookStatus::InProgress, 12, 40},
        {"*", BookStatus::Completed, 3, 100},
        {"_", BookStatus::NotRead, 3, 100},
        {"39/40", BookStatus::InProgress, 39, 40},
    };
    for (const Case& c : cases) {
        BookPtr book = AddBook(device, QStringLiteral("Example.cbz"), 5);
        book->CurrentPage = 3;
        // Half a minute in the past, so the date can match only if the book takes the item's time
        // and not the moment of the save.
        const QDateTime at = QDateTime::currentDateTimeUtc().addSecs(-30);
        Await(BookSyncItem::SynchronizeBook(
            book, BookSyncItem(at, BookSyncItemType::File, "Example.cbz", 5, QString::fromLatin1(c.token))));
        EXPECT_EQ(book->Status(), c.status) << c.token;
        EXPECT_EQ(book->CurrentPage, c.page) << c.token;
        EXPECT_EQ(book->PageCount, c.count) << c.token;
        EXPECT_EQ(book->LocalSaveDate, at) << c.token;
        // Loaded by id, to show that the new state was saved and not merely set on the object in
        // hand.
        BookPtr stored = Await(Storage::StorageManager::LoadBook(book->Id));
        EXPECT_EQ(stored->Status(), c.status) << c.token;
        EXPECT_EQ(stored->CurrentPage, c.page) << c.token;
        EXPECT_EQ(stored->LocalSaveDate, at) << c.token;
    }
}

TEST_F(SynchronizeBookTest, ABadTokenLeavesTheBookAlone)
{
    Device& device = NewDevice(QStringLiteral("device"));
    BookPtr book = AddBook(device, QStringLiteral("Example.cbz"), 5);
    book->CurrentPage = 7;
    // In turn: no count, no numbers, a page past the end, a negative page and no token at all. The
    // item itself can be built with any of them; the exception comes when it is applied.
    for (const char* token : {"7", "x/y", "50/40", "-1/40", ""}) {
        EXPECT_THROW(Await(BookSyncItem::SynchronizeBook(
                         book, BookSyncItem(QDateTime::currentDateTimeUtc(), BookSyncItemType::File, "Example.cbz",
                                            5, QString::fromLatin1(token)))),
                     FormatException)
            << token;
        // Checked after each token, so a change made before the exception is caught at the token
        // that caused it.
        EXPECT_EQ(book->CurrentPage, 7);
        EXPECT_EQ(book->PageCount, 100);
        EXPECT_EQ(book->Status(), BookStatus::NotRead);
        EXPECT_FALSE(book->LocalSaveDate.has_value());
    }
}

TEST_F(SynchronizeBookTest, AFailedSavePutsThePreviousStateBack)
{
    Device& device = NewDevice(QStringLiteral("device"));
    BookPtr book = AddBook(device, QStringLiteral("Example.cbz"), 5);
    // An older date than the item's, so that the check at the end can tell the two apart.
    const QDateTime saved = QDateTime::currentDateTimeUtc().addSecs(-100);
    book->LocalSaveDate = saved;
    book->CurrentPage = 7;
    book->SetStatus(BookStatus::InProgress);
    // A table that is gone fails the save at once.
    sqlite3* db = nullptr;
    // The table is dropped through a connection of the test's own, closed again before the save is
    // tried.
    ASSERT_EQ(sqlite3_open(Storage::StorageManager::DatabasePath().toUtf8().constData(), &db), SQLITE_OK);
    sqlite3_exec(db, "DROP TABLE Book", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    // "20/40" is a good token, so it is the save that fails here. Without a way back the book
    // would show page 20 of 40, a state the database does not hold.
    EXPECT_ANY_THROW(Await(BookSyncItem::SynchronizeBook(
        book, BookSyncItem(QDateTime::currentDateTimeUtc(), BookSyncItemType::File, "Example.cbz", 5, "20/40"))));
    EXPECT_EQ(book->CurrentPage, 7);
    EXPECT_EQ(book->PageCount, 100);
    EXPECT_EQ(book->Status(), BookStatus::InProgress);
    EXPECT_EQ(book->LocalSaveDate, saved);
}

} // namespace
} // namespace SyncTest
