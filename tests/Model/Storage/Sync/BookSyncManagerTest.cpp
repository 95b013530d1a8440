// One device against a roaming file that other devices also write: the queue, the push,
// the pull, the switch and the data-changed event.
#include "SyncFixture.h"

#include <QFileInfo>
#include <QUuid>

#include <csignal>
#include <sys/resource.h>

namespace SyncTest {
namespace {

// Drives one device's manager against a status file in a temporary shared folder. Turning a page
// with SetCurrentPage puts a status in the manager's queue; Push merges the queue into the file,
// and Pull carries records from the file back to the books. The tests play the other devices by
// writing raw records with WriteRoaming, then check the file's bytes, the queue and the books.
// Settings, HOME and the time zone are process-wide state that the fixture swaps in and restores,
// so the manager must be used between SetUp and TearDown.
class BookSyncManagerTest : public SyncFixture
{
protected:
    void SetUp() override
    {
        // The base set-up has to run first: it creates the shared folder that NewDevice points the
        // device at, and saves the global settings that NewDevice then overwrites.
        SyncFixture::SetUp();
        Me = &NewDevice(QStringLiteral("me"));
    }
    BookSyncManager& Manager() { return *Me->Manager; }
    void Push() { Await(Manager().PushAllSyncStatuses()); }
    void Pull(bool force = false) { Await(Manager().SynchronizeLocal(force)); }
    // Keeps milliseconds, while Record writes whole seconds, so a record stamped Ago(10) can be up
    // to a second older than this value.
    static QDateTime Ago(int seconds) { return QDateTime::currentDateTimeUtc().addSecs(-seconds); }

    Device* Me = nullptr;
};

// ---------------------------------------------------------------- the queue

TEST_F(BookSyncManagerTest, TheQueueHoldsEachBookOnceWithItsLatestStatus)
{
    BookPtr a = AddBook(*Me, QStringLiteral("Example.cbz"), 1000);
    // Same file name, different size: the two must stay separate queue entries, so a book's
    // identity in the queue cannot rest on its name alone.
    BookPtr sameNameOtherEdition = AddBook(*Me, QStringLiteral("Example.cbz"), 2000, BookType::Cbz, "/other");
    Await(a->SetCurrentPage(3));
    Await(a->SetCurrentPage(8));
    Await(sameNameOtherEdition->SetCurrentPage(1));

    const QList<BookSyncItem> queued = Manager().QueuedItems();
    ASSERT_EQ(queued.size(), 2);
    EXPECT_EQ(queued[0].Size, 1000);
    // The total of 100 comes from AddBook. Page 3 is gone because the later status of the same
    // book took its place.
    EXPECT_EQ(queued[0].CurrentPage, QStringLiteral("8/100"));
    EXPECT_EQ(queued[1].Size, 2000);
    EXPECT_EQ(queued[1].CurrentPage, QStringLiteral("1/100"));
}

TEST_F(BookSyncManagerTest, NothingIsQueuedOrWrittenWhileSynchronisationIsOff)
{
    BookPtr book = AddBook(*Me, QStringLiteral("Example.cbz"), 1000);
    // Switched off after the book is added, through the global settings object; TearDown puts the
    // saved settings back, so later tests are not affected.
    Settings::Instance().SyncEnabled = false;
    Await(book->SetCurrentPage(3));
    EXPECT_TRUE(Manager().QueuedItems().isEmpty());
    Push();
    // Even a forced pull must do nothing here. With synchronisation on, a pull creates a missing
    // file, so the absent file below also proves that the pull stopped early.
    Pull(true);
    EXPECT_FALSE(QFile::exists(RoamingFile()));
}

TEST_F(BookSyncManagerTest, ABookWhoseNameHoldsALineBreakIsNotShared)
{
    // Records are separated by line breaks, so this name would cut its own record in two and leave
    // both halves unreadable.
    BookPtr book = AddBook(*Me, QStringLiteral("Two\nlines.cbz"), 1000);
    Await(book->SetCurrentPage(3));
    EXPECT_TRUE(Manager().QueuedItems().isEmpty());
}

TEST_F(BookSyncManagerTest, TheSyncSizeIsMeasuredOnceAndAFailureReachesTheCaller)
{
    // The ".." puts the file beside the shared folder, still inside the temporary root, so it is
    // deleted with the root and does not lie among the roaming files.
    const QString file = SharedFolder + QStringLiteral("/../Measured.cbz");
    {
        // The inner scope closes the file, which flushes the 1234 bytes to disk before their size
        // is measured.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(1234, 'x'));
    }
    // Outside any library folder, so the file is reached directly.
    auto book = Book::CreateIsolatedFromFile(QFileInfo(file).absoluteFilePath());
    Await(book->Save());
    Await(Manager().SaveBookStatus(book));
    EXPECT_EQ(book->SyncSize, 1234);

    auto gone = std::make_shared<Book>(QStringLiteral("/nowhere/Gone.cbz"), QString());
    // No file and no known sync size, so measuring fails. The exception must come out of the
    // awaited task, and the queue must still hold just the first book's status.
    EXPECT_ANY_THROW(Await(Manager().SaveBookStatus(gone)));
    EXPECT_EQ(Manager().QueuedItems().size(), 1);
}

// ---------------------------------------------------------------- the push

TEST_F(BookSyncManagerTest, APushWithAnEmptyQueueLeavesTheFileAlone)
{
    const QByteArray others = Record(Ago(50), "4/10", "Theirs.cbz", 77);
    WriteRoaming(others);
    Push();
    EXPECT_EQ(ReadRoaming(), others);
}

TEST_F(BookSyncManagerTest, APushMergesIntoTheOtherDevicesStatuses)
{
    BookPtr mine = AddBook(*Me, QStringLiteral("Mine.cbz"), 1000);
    const QByteArray theirs = Record(Ago(50), "4/10", "Theirs.cbz", 77);
    // Besides the unrelated record there are two for the same name: size 1000 is the local book
    // and older than its new status, size 999 is another edition. The push should replace the
    // first and keep the second.
    WriteRoaming(theirs + Record(Ago(40), "1/100", "Mine.cbz", 1000) + Record(Ago(30), "*", "Mine.cbz", 999));
    Await(mine->SetCurrentPage(8));
    Push();

    const QByteArray text = ReadRoaming();
    const QList<QByteArray> lines = text.split('\n');
    // Three surviving records, each ended by a line break, split into four parts, the last of them
    // empty.
    ASSERT_EQ(lines.size(), 4) << text.toStdString();
    EXPECT_TRUE(lines.last().isEmpty()) << "every record ends with its line break";
    EXPECT_EQ(lines[0] + '\n', theirs);
    EXPECT_TRUE(lines[1].endsWith(":*:0:Mine.cbz:999\r")) << "another edition of the same name stays";
    EXPECT_TRUE(lines[2].endsWith(":8/100:0:Mine.cbz:1000\r")) << "this book's older status gave way";
    EXPECT_TRUE(Manager().QueuedItems().isEmpty());
    // Leftovers also lists hidden files, so a temporary copy forgotten by the push would show up
    // here.
    EXPECT_TRUE(Leftovers().isEmpty());
}

// A status queued here, then overtaken by a later one from another device (which the pull
// applied to the book), must not push the older position back over it.
TEST_F(BookSyncManagerTest, AQueuedStatusDoesNotReplaceANewerOneFromAnotherDevice)
{
    BookPtr book = AddBook(*Me, QStringLiteral("Shared.cbz"), 1000);
    Await(book->SetCurrentPage(8));
    ASSERT_EQ(Manager().QueuedItems().size(), 1);
    // A minute in the future, so that this record is certainly newer than the status queued just
    // above, whatever the rounding to whole seconds does.
    const QDateTime later = QDateTime::currentDateTimeUtc().addSecs(60);
    WriteRoaming(Record(later, "70/100", "Shared.cbz", 1000));
    Pull(true);
    ASSERT_EQ(book->CurrentPage, 70);
    Push();

    const QList<BookSyncItem> shared = BookSyncItem::ParseText(QString::fromUtf8(ReadRoaming()));
    ASSERT_EQ(shared.size(), 1);
    EXPECT_EQ(shared[0].CurrentPage, QStringLiteral("70/100"));
    // The outdated status counts as dealt with: it is dropped rather than kept for another push.
    EXPECT_TRUE(Manager().QueuedItems().isEmpty());
}

TEST_F(BookSyncManagerTest, BeyondTheQuotaTheOldestStatusesGo)
{
    Me->Roaming->SetRoamingStorageQuota(0); // the platform's "unknown": 100 KB
    QByteArray old;
    // A higher number means a newer record, so "Book 2999.cbz" is the newest. Records run from 34
    // to 37 bytes, for example 34 for "Book 0.cbz", which makes about 109,900 bytes in total and
    // puts the file over the budget.
    for (int i = 0; i < 3000; ++i)
        old += Record(Ago(100000 - i), "1/2", "Book " + QByteArray::number(i) + ".cbz", 100);
    // The budget is nine tenths of the quota: 100 * 1024 * 0.9 = 92160 bytes. Without this check
    // the test could pass with nothing to drop.
    ASSERT_GT(old.size(), 92160);
    WriteRoaming(old);
    BookPtr fresh = AddBook(*Me, QStringLiteral("Fresh.cbz"), 5);
    Await(fresh->SetCurrentPage(1));
    Push();

    const QByteArray text = ReadRoaming();
    // Two bytes of tolerance, the length of one "\r\n".
    EXPECT_LE(text.size(), 92162);
    // No record here is longer than 37 bytes, so a gap of 60 or more would mean that another one
    // could have been kept.
    EXPECT_GT(text.size(), 92160 - 60) << "the budget is used";
    const QList<BookSyncItem> kept = BookSyncItem::ParseText(QString::fromUtf8(text));
    ASSERT_FALSE(kept.isEmpty());
    EXPECT_EQ(kept.last().Name, QStringLiteral("Fresh.cbz")) << "the newest status is kept, and written last";
    EXPECT_EQ(kept[kept.size() - 2].Name, QStringLiteral("Book 2999.cbz"));
    // What is kept is a run of the newest: nothing older than the first kept one remains.
    const QString oldestKept = kept.first().Name;
    // Cuts "Book " (5 characters) and ".cbz" (4) off the name: "Book 470.cbz" has 12 characters,
    // so mid(5, 3) gives 470.
    const int first = oldestKept.mid(5, oldestKept.size() - 9).toInt();
    // If the first kept number were 470, books 470 to 2999 would make 2530 records, which is 3000
    // - 470; the one subtracted on the left is Fresh.cbz. A hole in the run would break the
    // equality.
    EXPECT_EQ(kept.size() - 1, 3000 - first);
}

TEST_F(BookSyncManagerTest, TheQuotaCountsBytesNotCharacters)
{
    // A quota of 1 KB gives 1024 * 0.9 = 921.6, cut to 921.
    Me->Roaming->SetRoamingStorageQuota(1); // 921 bytes
    // Each of these characters takes three bytes in UTF-8, so a budget counted in characters would
    // let a file well past 921 bytes through.
    const QByteArray name = QStringLiteral("漫画漫画漫画漫画漫画漫画漫画漫画漫画漫画.cbz").toUtf8();
    QByteArray many;
    for (int i = 0; i < 20; ++i)
        many += Record(Ago(1000 - i), "_", QByteArray::number(i) + name, 1);
    WriteRoaming(many);
    BookPtr fresh = AddBook(*Me, QStringLiteral("Fresh.cbz"), 5);
    Await(fresh->SetCurrentPage(1));
    Push();
    EXPECT_LE(ReadRoaming().size(), 921 + 2);
}

// A file size limit makes every write of the new text fail, for root as well.
struct FileSizeLimit
{
    // The limit holds for the whole process, not just the roaming file, so keep the scope small
    // and finish other writes, such as saving a book, before creating it.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved);
        // Writing past the limit raises SIGXFSZ, which ends the process by default. Ignored, it
        // lets the write fail with an error instead, so this has to come before the limit is
        // lowered.
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved;
        // Lowering just the soft limit leaves the hard one in place, so the destructor can raise
        // it again without special rights.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        // Undone in reverse order: the limit goes up before the signal gets its old handler back,
        // so there is no moment when a write could kill the test run.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);
    }
    rlimit saved{};
    void (*previousHandler)(int) = nullptr;
};

TEST_F(BookSyncManagerTest, AFailedWriteKeepsBothTheQueueAndTheFile)
{
    QByteArray others;
    for (int i = 0; i < 20; ++i)
        others += Record(Ago(500 - i), "2/3", "Theirs " + QByteArray::number(i) + ".cbz", 9);
    WriteRoaming(others);
    BookPtr mine = AddBook(*Me, QStringLiteral("Mine.cbz"), 1000);
    Await(mine->SetCurrentPage(8));
    {
        // The 20 foreign records take 690 bytes, so the merged text cannot fit into 64. The book
        // was saved before the limit came into force.
        FileSizeLimit limit(64);
        EXPECT_ANY_THROW(Push());
    }
    EXPECT_EQ(ReadRoaming(), others);
    EXPECT_EQ(Manager().QueuedItems().size(), 1);
    EXPECT_TRUE(Leftovers().isEmpty()) << Leftovers().join(u' ').toStdString();

    // The limit is gone with its scope, and the status kept by the failed push goes out now
    // without the page being turned again.
    Push();
    // The foreign records are older than the new one, so they stay in front, byte for byte.
    EXPECT_TRUE(ReadRoaming().startsWith(others));
    EXPECT_TRUE(ReadRoaming().endsWith(":8/100:0:Mine.cbz:1000\r\n"));
    EXPECT_TRUE(Manager().QueuedItems().isEmpty());
}

TEST_F(BookSyncManagerTest, AFileThatDoesNotOpenIsNeverReplaced)
{
    // Something that exists but does not open as the file: another device's data, or a
    // passing lock of a sync client. It must survive pulls and pushes.
    QDir().mkpath(RoamingFile());
    QFile inside(RoamingFile() + QStringLiteral("/keep"));
    ASSERT_TRUE(inside.open(QIODevice::WriteOnly));
    inside.close();
    BookPtr mine = AddBook(*Me, QStringLiteral("Mine.cbz"), 1000);
    Await(mine->SetCurrentPage(8));

    // The two directions differ: the pull must end without an exception, while the push has to
    // report its failure and keep the queue.
    Pull(true);
    EXPECT_ANY_THROW(Push());
    EXPECT_TRUE(QFile::exists(RoamingFile() + QStringLiteral("/keep")));
    EXPECT_EQ(Manager().QueuedItems().size(), 1);
    // Quitting does not wait on, nor fail with, such a push.
    Await(Manager().PushBeforeQuit(2000));
}

TEST_F(BookSyncManagerTest, APullAppliesOnlyToBooksStillInTheLibrary)
{
    BookPtr first = AddBook(*Me, QStringLiteral("First.cbz"), 1000);
    BookPtr second = AddBook(*Me, QStringLiteral("Second.cbz"), 2000);
    // A refresh drops the second book while the pull measures the first.
    Device* me = Me;
    // The manager calls this to learn a book's size, so the callback can change the library in the
    // middle of a pull. Second.cbz has a matching, newer record and would be updated if the
    // manager did not look at the library again.
    auto sizes = [me, second](BookPtr book) -> QCoro::Task<int32_t> {
        if (book->FileName == QStringLiteral("First.cbz"))
            std::erase(me->Books, second);
        co_return *book->SyncSize;
    };
    // A separate manager over the same roaming data, needed to pass in the size callback. It is
    // not installed in CloudServices, so page turns still go to the device's own manager.
    auto manager = std::make_shared<BookSyncManager>(*Me->Roaming, [me] { return me->Books; }, sizes);
    const QDateTime later = QDateTime::currentDateTimeUtc().addSecs(60);
    WriteRoaming(Record(later, "30/100", "First.cbz", 1000) + Record(later, "40/100", "Second.cbz", 2000));
    Await(manager->SynchronizeLocal(true));
    EXPECT_EQ(first->CurrentPage, 30);
    EXPECT_EQ(second->CurrentPage, 0);
    EXPECT_FALSE(second->LocalSaveDate);
}

TEST_F(BookSyncManagerTest, AMissingFileIsCreatedEmptyByAPull)
{
    ASSERT_FALSE(QFile::exists(RoamingFile()));
    Pull();
    EXPECT_TRUE(QFile::exists(RoamingFile()));
    EXPECT_TRUE(ReadRoaming().isEmpty());
}

TEST_F(BookSyncManagerTest, AChosenFolderThatIsGoneIsNotMadeAnew)
{
    // Neither "unmounted" nor "Sync" exists. The check below looks at the parent, so even a partly
    // created path is noticed.
    const QString absent = SharedFolder + QStringLiteral("/unmounted/Sync");
    Me->Roaming->SetRoamingFolder(absent);
    BookPtr mine = AddBook(*Me, QStringLiteral("Mine.cbz"), 1000);
    Await(mine->SetCurrentPage(8));
    Pull(true);
    EXPECT_ANY_THROW(Push());
    EXPECT_FALSE(QFileInfo::exists(SharedFolder + QStringLiteral("/unmounted")));
    EXPECT_EQ(Manager().QueuedItems().size(), 1);

    // The default folder is made when needed.
    Me->Roaming->SetRoamingFolder(QString());
    // This push has something to write because the failed one kept its status; with an empty queue
    // it would leave the file alone.
    Push();
    EXPECT_TRUE(QFile::exists(RoamingData::DefaultRoamingFolder() + u'/' + RoamingStatusFile::FileName));
}

TEST_F(BookSyncManagerTest, APullStartedDuringAPushReadsAWholeFile)
{
    BookPtr mine = AddBook(*Me, QStringLiteral("Mine.cbz"), 1000);
    BookPtr shared = AddBook(*Me, QStringLiteral("Shared.cbz"), 50);
    WriteRoaming(Record(Ago(10), "30/100", "Shared.cbz", 50));
    Await(mine->SetCurrentPage(8));

    bool pushed = false, pulled = false;
    // The manager and the flag are parameters, not captures: a coroutine keeps its parameters in
    // its own frame, whereas captures live in the lambda object.
    auto push = [](BookSyncManager& m, bool& done) -> QCoro::Task<void> {
        co_await m.PushAllSyncStatuses();
        done = true;
    };
    auto pull = [](BookSyncManager& m, bool& done) -> QCoro::Task<void> {
        co_await m.SynchronizeLocal(true);
        done = true;
    };
    // A QCoro task starts running when it is called, so the push is already under way, or done,
    // when the pull begins on the next line.
    auto pushing = push(Manager(), pushed);
    auto pulling = pull(Manager(), pulled);
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return pushed && pulled; }));
    // Shared.cbz is in the file both before and after the push, so page 30 must arrive whichever
    // of the two the pull reads. A half-written file could lack it.
    EXPECT_EQ(shared->CurrentPage, 30);
    EXPECT_TRUE(ReadRoaming().contains("Mine.cbz"));
    EXPECT_TRUE(ReadRoaming().contains("Shared.cbz"));
}

// ---------------------------------------------------------------- the pull

TEST_F(BookSyncManagerTest, APullAppliesOnlyWhatBelongsToTheBook)
{
    // The records stamped Ago(10) below are newer than this save date, so where a book stays
    // unchanged, something other than age has ruled its record out.
    const QDateTime saved = QDateTime::currentDateTimeUtc().addSecs(-100);
    auto add = [&](const QString& name, int size, BookType type = BookType::Cbz, const QString& folder = "/comics") {
        BookPtr book = AddBook(*Me, name, size, type, folder);
        book->LocalSaveDate = saved;
        return book;
    };
    BookPtr newer = add("Newer.cbz", 10);
    BookPtr sameSecond = add("SameSecond.cbz", 10);
    BookPtr secondLater = add("SecondLater.cbz", 10);
    BookPtr otherSize = add("OtherSize.cbz", 10);
    // Shares name, size and path with the next book and differs in type alone, so the type field
    // of the record has to decide.
    BookPtr folderKind = add("Pages", 10, BookType::Folder);
    BookPtr fileKind = add("Pages", 10);
    BookPtr copyA = add("Copy.cbz", 10, BookType::Cbz, "/a");
    BookPtr copyB = add("Copy.cbz", 10, BookType::Cbz, "/b");
    BookPtr completed = add("Done.cbz", 10);
    completed->CurrentPage = 5;
    // Has no LocalSaveDate, unlike those made by the helper: with nothing to compare against, the
    // record is taken.
    BookPtr neverSaved = AddBook(*Me, QStringLiteral("Fresh.cbz"), 10);
    BookPtr outOfRange = add("OutOfRange.cbz", 10);

    // The file carries whole seconds, the book's save date milliseconds.
    const QDateTime savedSecond = QDateTime::fromSecsSinceEpoch(saved.toSecsSinceEpoch(), Qt::UTC);
    sameSecond->LocalSaveDate = savedSecond;
    secondLater->LocalSaveDate = savedSecond;
    WriteRoaming(Record(Ago(10), "12/40", "Newer.cbz", 10)                       //
                 + Record(savedSecond, "12/40", "SameSecond.cbz", 10)            //
                 + Record(savedSecond.addSecs(1), "12/40", "SecondLater.cbz", 10) //
                 + Record(Ago(10), "12/40", "OtherSize.cbz", 11)                 //
                 + Record(Ago(10), "12/40", "Pages", 10, "1")                    //
                 + Record(Ago(10), "12/40", "Copy.cbz", 10)                      //
                 + Record(Ago(10), "*", "Done.cbz", 10)                          //
                 + Record(Ago(10), "12/40", "Fresh.cbz", 10)                     //
                 + Record(Ago(10), "50/40", "OutOfRange.cbz", 10)                //
                 + Record(Ago(10), "12/40", "NotInTheLibrary.cbz", 10));
    Pull();

    EXPECT_EQ(newer->CurrentPage, 12);
    // The record's page count replaces the local 100 along with the page.
    EXPECT_EQ(newer->PageCount, 40);
    EXPECT_EQ(newer->Status(), BookStatus::InProgress);
    EXPECT_EQ(sameSecond->CurrentPage, 0) << "a record as old as the save is not applied";
    EXPECT_EQ(secondLater->CurrentPage, 12) << "one second later it is";
    EXPECT_EQ(otherSize->CurrentPage, 0);
    EXPECT_EQ(folderKind->CurrentPage, 12);
    EXPECT_EQ(fileKind->CurrentPage, 0) << "a folder's record is not for a file book";
    EXPECT_EQ(copyA->CurrentPage, 12);
    EXPECT_EQ(copyB->CurrentPage, 12) << "copies in several folders move together";
    EXPECT_EQ(completed->Status(), BookStatus::Completed);
    EXPECT_EQ(completed->CurrentPage, 5) << "completed keeps the page numbers";
    EXPECT_EQ(neverSaved->CurrentPage, 12);
    EXPECT_EQ(outOfRange->CurrentPage, 0);
    // Page 50 of 40 makes the record invalid as a whole, so its page count is not taken either.
    EXPECT_EQ(outOfRange->PageCount, 100);
    // Read back from the database, which shows that the pull saved the book and did not just
    // change it in memory.
    EXPECT_EQ(Await(Storage::StorageManager::LoadBook(newer->Id))->CurrentPage, 12);
}

TEST_F(BookSyncManagerTest, LastSyncDateMovesOnlyWhenABookChanged)
{
    BookPtr book = AddBook(*Me, QStringLiteral("Example.cbz"), 10);
    // The save is newer than the record, so this pull finds nothing to apply. Had it moved the
    // date all the same, the second, unforced pull would skip the 60-second-old record.
    book->LocalSaveDate = QDateTime::currentDateTimeUtc();
    WriteRoaming(Record(Ago(60), "3/40", "Example.cbz", 10));
    Pull();
    EXPECT_FALSE(Manager().LastSyncDate().has_value());

    book->LocalSaveDate = Ago(120);
    // The stored date must be the time of the pull, not that of the record, which lies a minute
    // back; the 5 ms are a small margin.
    const QDateTime before = QDateTime::currentDateTimeUtc().addMSecs(-5);
    Pull();
    ASSERT_TRUE(Manager().LastSyncDate().has_value());
    EXPECT_GE(*Manager().LastSyncDate(), before);
    const auto stored = Await(Storage::StorageManager::LoadSettings());
    ASSERT_TRUE(stored.has_value());
    EXPECT_TRUE(stored->LastSyncDate.has_value()) << "the date is saved with the settings";
}

TEST_F(BookSyncManagerTest, AFilteredPullSkipsWhatCameBeforeTheLastSyncButAForcedOneDoesNot)
{
    BookPtr book = AddBook(*Me, QStringLiteral("Example.cbz"), 10);
    // The book has no save date, so the last sync date alone holds the record back: 60 seconds old
    // against 30.
    Settings::Instance().LastSyncDate = Ago(30);
    WriteRoaming(Record(Ago(60), "3/40", "Example.cbz", 10));
    Pull(false);
    EXPECT_EQ(book->CurrentPage, 0);
    Pull(true);
    EXPECT_EQ(book->CurrentPage, 3);
}

TEST_F(BookSyncManagerTest, TheStartUpPullTakesStatusesReadBeforeTheLastSync)
{
    // This device pulled a moment ago; the other one read the page before that and pushed
    // only now (it was offline): the record is older than LastSyncDate but newer than the
    // book's own save.
    BookPtr book = AddBook(*Me, QStringLiteral("Example.cbz"), 10);
    book->LocalSaveDate = Ago(600);
    Settings::Instance().LastSyncDate = Ago(30);
    // Of the two records, the one 300 seconds old beats the save from 600 seconds ago and the one
    // 900 seconds old does not, although it stands later in the file.
    WriteRoaming(Record(Ago(300), "17/40", "Example.cbz", 10) + Record(Ago(900), "3/40", "Example.cbz", 10));
    Await(Manager().Initialize());
    EXPECT_EQ(book->CurrentPage, 17);
    EXPECT_EQ(Await(Storage::StorageManager::LoadBook(book->Id))->CurrentPage, 17);
}

TEST_F(BookSyncManagerTest, ABookWhoseSizeCannotBeHadIsSkipped)
{
    // Added to the library by hand, because AddBook would give it a sync size. It shares its name
    // with the good book, so the record matches by name and the size has to be measured.
    auto lost = std::make_shared<Book>(QStringLiteral("/nowhere/Example.cbz"), QString());
    lost->Type = BookType::Cbz;
    Me->Books.push_back(lost);
    BookPtr fine = AddBook(*Me, QStringLiteral("Example.cbz"), 10, BookType::Cbz, "/here");
    WriteRoaming(Record(Ago(5), "3/40", "Example.cbz", 10));
    Pull();
    EXPECT_EQ(lost->CurrentPage, 0);
    EXPECT_EQ(fine->CurrentPage, 3);
}

// Measuring a size may take a while (a cloud book); the user may read on meanwhile, and
// then the record is older than the book's state.
TEST_F(BookSyncManagerTest, ReadingOnWhileTheSizeIsMeasuredKeepsTheNewerPosition)
{
    BookPtr book = AddBook(*Me, QStringLiteral("Example.cbz"), 10);
    book->LocalSaveDate = Ago(100);
    WriteRoaming(Record(Ago(50), "3/100", "Example.cbz", 10));
    // Turns to page 90 in the middle of the measuring. The record, 50 seconds old, was newer than
    // the save from 100 seconds ago when the pull began, so the ages have to be compared again
    // once the size is known.
    auto measuring = [](BookPtr measured) -> QCoro::Task<int32_t> {
        co_await measured->SetCurrentPage(90);
        co_return 10;
    };
    auto manager = std::make_shared<BookSyncManager>(*Me->Roaming, [this] { return Me->Books; }, measuring);
    // The result is the number of books changed; zero means that the overtaken record was not
    // applied.
    EXPECT_EQ(Await(manager->SynchronizeBooks(Me->Books, true)), 0);
    EXPECT_EQ(book->CurrentPage, 90);
    EXPECT_EQ(Await(Storage::StorageManager::LoadBook(book->Id))->CurrentPage, 90);
}

TEST_F(BookSyncManagerTest, BadFilesChangeNothingAndBreakNothing)
{
    BookPtr book = AddBook(*Me, QStringLiteral("Example.cbz"), 10);
    // The binary case gives its length of 12 because its first byte is zero and would otherwise
    // end the string. left(20) stops after the "E" of the name, so the size is missing. The rest
    // have a missing or negative size, a negative time, page or count, and a page too large for 32
    // bits.
    const QByteArray cases[] = {
        QByteArray(),
        QByteArray("\r\n\r\n\n"),
        QByteArray("\x00\x01\x02garbage\xff\xfe", 12),
        Record(Ago(5), "3/40", "Example.cbz", 10).left(20),
        Seconds(Ago(5)) + ":3/40:0:Example.cbz",
        Seconds(Ago(5)) + ":3/40:0:Example.cbz:-10\r\n",
        "-" + Seconds(Ago(5)) + ":3/40:0:Example.cbz:10\r\n",
        Seconds(Ago(5)) + ":-3/40:0:Example.cbz:10\r\n",
        Seconds(Ago(5)) + ":3/-40:0:Example.cbz:10\r\n",
        Seconds(Ago(5)) + ":99999999999/40:0:Example.cbz:10\r\n",
    };
    for (const QByteArray& bytes : cases) {
        WriteRoaming(bytes);
        // Forced, so that the last sync date cannot be the reason why a record is passed over.
        Pull(true);
        EXPECT_EQ(book->CurrentPage, 0) << bytes.toStdString();
        EXPECT_EQ(book->PageCount, 100);
        EXPECT_EQ(book->Status(), BookStatus::NotRead);
    }
    QFile::remove(RoamingFile());
    Pull(true);
    EXPECT_EQ(book->CurrentPage, 0);
}

TEST_F(BookSyncManagerTest, ASeveralMegabyteFileIsReadAndItsBookFound)
{
    BookPtr book = AddBook(*Me, QStringLiteral("Needle.cbz"), 10);
    QByteArray big;
    big.reserve(6 * 1024 * 1024);
    const QByteArray stamp = Seconds(Ago(100));
    for (int i = 0; big.size() < 5 * 1024 * 1024; ++i)
        big += stamp + ":1/2:0:Hay " + QByteArray::number(i) + ".cbz:" + QByteArray::number(i) + "\r\n";
    // The wanted record stands last, so it is found only if the whole file is read.
    big += Record(Ago(5), "7/40", "Needle.cbz", 10);
    WriteRoaming(big);
    Pull();
    EXPECT_EQ(book->CurrentPage, 7);
}

TEST_F(BookSyncManagerTest, AFileBeyondTheReadLimitIsReadUpToIt)
{
    BookPtr early = AddBook(*Me, QStringLiteral("Early.cbz"), 10);
    BookPtr late = AddBook(*Me, QStringLiteral("Late.cbz"), 10);
    QByteArray big = Record(Ago(5), "7/40", "Early.cbz", 10);
    const QByteArray filler = Seconds(Ago(100)) + ":1/2:0:" + QByteArray(1000, 'f') + ":1\r\n";
    // The 4096 extra bytes put Late.cbz well beyond the limit. The cut may fall inside a filler
    // line, and that broken record must do no harm.
    while (big.size() < BookSyncItem::MaxReadBytes + 4096)
        big += filler;
    big += Record(Ago(5), "7/40", "Late.cbz", 10);
    WriteRoaming(big);
    Pull();
    EXPECT_EQ(early->CurrentPage, 7);
    EXPECT_EQ(late->CurrentPage, 0);
}

// ---------------------------------------------------------------- switching and events

TEST_F(BookSyncManagerTest, DisablingEmptiesTheSharedFileAndEnablingPullsAgain)
{
    BookPtr book = AddBook(*Me, QStringLiteral("Example.cbz"), 10);
    // Leaves a status in the queue, so that the empty queue after Disable means something.
    Await(book->SetCurrentPage(4));
    WriteRoaming(Record(Ago(50), "4/10", "Theirs.cbz", 77));
    Await(Manager().Initialize());
    EXPECT_TRUE(Me->Roaming->IsWatching());

    Await(Manager().Disable());
    EXPECT_FALSE(Settings::Instance().SyncEnabled);
    EXPECT_FALSE(Me->Roaming->IsWatching());
    EXPECT_TRUE(QFile::exists(RoamingFile()));
    // The other device's record goes as well: the file is emptied for everyone but stays in place.
    EXPECT_TRUE(ReadRoaming().isEmpty());
    EXPECT_TRUE(Manager().QueuedItems().isEmpty());
    EXPECT_TRUE(Leftovers().isEmpty());

    BookPtr other = AddBook(*Me, QStringLiteral("Other.cbz"), 10);
    // Written while watching is off, so the page can reach the book only through the pull that
    // Enable makes.
    WriteRoaming(Record(Ago(5), "9/40", "Other.cbz", 10));
    Await(Manager().Enable());
    EXPECT_TRUE(Settings::Instance().SyncEnabled);
    EXPECT_TRUE(Me->Roaming->IsWatching());
    EXPECT_EQ(other->CurrentPage, 9);
    const auto stored = Await(Storage::StorageManager::LoadSettings());
    ASSERT_TRUE(stored.has_value());
    EXPECT_TRUE(stored->SyncEnabled);
}

TEST_F(BookSyncManagerTest, OurOwnPushIsNotTakenForAChange)
{
    BookPtr book = AddBook(*Me, QStringLiteral("Example.cbz"), 10);
    Await(Manager().Initialize());
    int changes = 0;
    Quillbeck::Framework::Utils::EventSubscription counting(Me->Roaming->DataChanged, [&] { ++changes; });
    Await(book->SetCurrentPage(7));
    Push();
    // Makes sure that the push did write; otherwise the missing event would prove nothing.
    ASSERT_FALSE(ReadRoaming().isEmpty());
    // False means that the time ran out without an event. Three settle periods leave room for a
    // late one.
    EXPECT_FALSE(VellixTest::SpinUntil([&] { return changes > 0; },
                                       std::chrono::milliseconds(Quillbeck::Vellix::Platform::RoamingData::ChangeSettleMs * 3)));
}

TEST_F(BookSyncManagerTest, AReplacedRoamingFileIsPulled)
{
    BookPtr book = AddBook(*Me, QStringLiteral("Example.cbz"), 10);
    book->LocalSaveDate = Ago(120);
    Await(Manager().Initialize());
    // This device pulled a moment ago; the other one read the page before that and its
    // status arrives only now.
    Settings::Instance().LastSyncDate = Ago(30);
    int synchronized = 0;
    Quillbeck::Framework::Utils::EventSubscription counting(Manager().BooksSynchronized,
                                                            [&](int count) { synchronized += count; });
    // A sync client drops a new copy in under another name and renames it over the file.
    const QString incoming = SharedFolder + QStringLiteral("/.incoming");
    {
        // Closed by the inner scope, so the record is on disk before the rename.
        QFile file(incoming);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Record(Ago(60), "21/40", "Example.cbz", 10));
    }
    // The new copy lies in the same folder, so the rename stays within one file system and swaps
    // the file in a single step. The watcher must notice a replaced file, not just one written in
    // place.
    ASSERT_EQ(std::rename(QFile::encodeName(incoming).constData(), QFile::encodeName(RoamingFile()).constData()), 0);
    // The event carries the number of books changed. No pull is called here, so page 21 can arrive
    // only through the watcher.
    EXPECT_TRUE(VellixTest::SpinUntil([&] { return synchronized == 1; }));
    EXPECT_EQ(book->CurrentPage, 21);
}

} // namespace
} // namespace SyncTest
