// Two devices, each with its own data folder, sharing one roaming folder: a book read on
// one opens at the same page on the other.
#include "SyncFixture.h"

namespace SyncTest {
namespace {

class TwoDevices : public SyncFixture
{
protected:
    BookPtr Stored(const BookPtr& book) { return Await(Storage::StorageManager::LoadBook(book->Id)); }
};

TEST_F(TwoDevices, APositionReadOnOneIsFoundOnTheOther)
{
    Device& laptop = NewDevice(QStringLiteral("laptop"));
    BookPtr onLaptop = AddBook(laptop, QStringLiteral("Example.cbz"), 1048576);
    Device& tablet = NewDevice(QStringLiteral("tablet"));
    BookPtr onTablet = AddBook(tablet, QStringLiteral("Example.cbz"), 1048576, BookType::Cbz, "/media/books");
    BookPtr otherEdition = AddBook(tablet, QStringLiteral("Example.cbz"), 2097152, BookType::Cbz, "/media/scans");

    Use(laptop);
    Await(onLaptop->SetCurrentPage(40));
    Await(laptop.Manager->PushAllSyncStatuses());

    Use(tablet);
    Await(tablet.Manager->SynchronizeLocal(false));
    EXPECT_EQ(onTablet->CurrentPage, 40);
    EXPECT_EQ(onTablet->Status(), BookStatus::InProgress);
    EXPECT_EQ(Stored(onTablet)->CurrentPage, 40) << "kept in the tablet's own database";
    EXPECT_EQ(otherEdition->CurrentPage, 0) << "the same name at another size is another book";
    EXPECT_EQ(otherEdition->Status(), BookStatus::NotRead);

    // And back: the tablet reads on, the laptop follows. (Statuses count whole seconds, so
    // the laptop's reading is dated a little earlier than this moment.)
    onLaptop->LocalSaveDate = QDateTime::currentDateTimeUtc().addSecs(-5);
    Await(onTablet->SetCurrentPage(60));
    Await(tablet.Manager->PushAllSyncStatuses());
    Use(laptop);
    Await(laptop.Manager->SynchronizeLocal(false));
    EXPECT_EQ(onLaptop->CurrentPage, 60);
    EXPECT_EQ(Stored(onLaptop)->CurrentPage, 60);

    const QList<BookSyncItem> shared = BookSyncItem::ParseText(QString::fromUtf8(ReadRoaming()));
    ASSERT_EQ(shared.size(), 1) << "one record per book";
    EXPECT_EQ(shared[0].CurrentPage, QStringLiteral("60/100"));
}

TEST_F(TwoDevices, BooksOfTwoToFourGigabytesMatchByTheirSignedSize)
{
    // Every installation keeps the low 32 bits of the size as a signed number.
    const int32_t size = Book::TruncateSyncSize(3LL * 1024 * 1024 * 1024 + 5);
    ASSERT_EQ(size, -1073741819);
    Device& laptop = NewDevice(QStringLiteral("laptop"));
    BookPtr onLaptop = AddBook(laptop, QStringLiteral("Huge.cbz"), size);
    Device& tablet = NewDevice(QStringLiteral("tablet"));
    BookPtr onTablet = AddBook(tablet, QStringLiteral("Huge.cbz"), size);

    Use(laptop);
    Await(onLaptop->SetCurrentPage(40));
    Await(laptop.Manager->PushAllSyncStatuses());
    EXPECT_TRUE(ReadRoaming().endsWith(":40/100:0:Huge.cbz:-1073741819\r\n")) << ReadRoaming().toStdString();

    Use(tablet);
    Await(tablet.Manager->SynchronizeLocal(false));
    EXPECT_EQ(onTablet->CurrentPage, 40);
    EXPECT_EQ(Stored(onTablet)->SyncSize, size);
}

TEST_F(TwoDevices, EachDeviceKeepsTheOthersStatuses)
{
    Device& laptop = NewDevice(QStringLiteral("laptop"));
    BookPtr first = AddBook(laptop, QStringLiteral("First.cbz"), 10);
    BookPtr secondOnLaptop = AddBook(laptop, QStringLiteral("Second.cbz"), 20);
    Device& tablet = NewDevice(QStringLiteral("tablet"));
    BookPtr second = AddBook(tablet, QStringLiteral("Second.cbz"), 20);

    Use(laptop);
    Await(first->SetCurrentPage(5));
    Await(laptop.Manager->PushAllSyncStatuses());
    Use(tablet);
    Await(second->SetCurrentPage(99));
    Await(tablet.Manager->PushAllSyncStatuses());

    const QByteArray text = ReadRoaming();
    EXPECT_TRUE(text.contains(":5/100:0:First.cbz:10\r\n"));
    EXPECT_TRUE(text.contains(":*:0:Second.cbz:20\r\n"));
    Use(laptop);
    Await(laptop.Manager->SynchronizeLocal(true));
    EXPECT_EQ(secondOnLaptop->Status(), BookStatus::Completed);
    EXPECT_EQ(first->CurrentPage, 5) << "its own record leaves the book as it is";
}

TEST_F(TwoDevices, NewerLocalReadingIsNotOverwrittenByAnOlderStatus)
{
    Device& laptop = NewDevice(QStringLiteral("laptop"));
    BookPtr onLaptop = AddBook(laptop, QStringLiteral("Example.cbz"), 10);
    Device& tablet = NewDevice(QStringLiteral("tablet"));
    BookPtr onTablet = AddBook(tablet, QStringLiteral("Example.cbz"), 10);

    Use(laptop);
    Await(onLaptop->SetCurrentPage(40));
    Await(laptop.Manager->PushAllSyncStatuses());
    Use(tablet);
    // Read on the tablet after the laptop's status was taken, before it arrived.
    Await(onTablet->SetCurrentPage(70));
    onTablet->LocalSaveDate = QDateTime::currentDateTimeUtc().addSecs(5);
    Await(tablet.Manager->SynchronizeLocal(true));
    EXPECT_EQ(onTablet->CurrentPage, 70);
}

// Statuses carry UTC seconds, so devices whose clocks show different local times still
// agree on which status is newer.
TEST_F(TwoDevices, DevicesInDifferentTimeZonesAgreeOnWhatIsNewer)
{
    Device& newYork = NewDevice(QStringLiteral("new-york"), "America/New_York");
    const int newYorkOffset = QDateTime::currentDateTime().offsetFromUtc();
    BookPtr inNewYork = AddBook(newYork, QStringLiteral("Example.cbz"), 10);
    Device& tokyo = NewDevice(QStringLiteral("tokyo"), "Asia/Tokyo");
    const int tokyoOffset = QDateTime::currentDateTime().offsetFromUtc();
    BookPtr inTokyo = AddBook(tokyo, QStringLiteral("Example.cbz"), 10);
    ASSERT_NE(newYorkOffset, tokyoOffset) << "the time zones are not installed";

    // Tokyo read the book a minute ago; New York reads on now.
    inTokyo->LocalSaveDate = QDateTime::currentDateTimeUtc().addSecs(-60);
    Use(newYork);
    Await(inNewYork->SetCurrentPage(40));
    Await(newYork.Manager->PushAllSyncStatuses());
    Use(tokyo);
    Await(tokyo.Manager->SynchronizeLocal(true));
    EXPECT_EQ(inTokyo->CurrentPage, 40);

    // New York read a minute ago; Tokyo reads on now.
    inNewYork->LocalSaveDate = QDateTime::currentDateTimeUtc().addSecs(-60);
    Await(inTokyo->SetCurrentPage(50));
    Await(tokyo.Manager->PushAllSyncStatuses());
    Use(newYork);
    Await(newYork.Manager->SynchronizeLocal(true));
    EXPECT_EQ(inNewYork->CurrentPage, 50);
}

} // namespace
} // namespace SyncTest
