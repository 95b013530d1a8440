#include "ArchiveFixtures.h"
#include "common/TestSupport.h"

#include "Framework/Utils/Exceptions.h"
#include "Model/Parsers/ReadCacheManager.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace Quillbeck::Vellix::Model::Parsers;
using namespace Quillbeck::Framework::Utils;
using VellixTest::Await;

namespace {

class ReadCacheManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ReadCacheManager::ResetForTesting();
        Await(ReadCacheManager::Clear());
    }
    void TearDown() override
    {
        QFile::remove(ReadCacheManager::CacheFolder() + QStringLiteral("/") + _b.toString(QUuid::WithoutBraces));
        ReadCacheManager::ResetForTesting();
    }

    // The book and processing of the last Initialize, unless a test says otherwise.
    void Store(int number, const QByteArray& bytes) { Store(_current, _processing, number, bytes); }
    static void Store(const QUuid& book, const PageProcessing& processing, int number, const QByteArray& bytes)
    {
        PageInfo page(bytes);
        Await(ReadCacheManager::AddPageToCache(book, processing, number, page));
    }
    QByteArray Read(int number) const
    {
        PageInfo page(Await(ReadCacheManager::GetPageFromCache(_current, _processing, number)));
        return page.Bytes();
    }
    bool Has(int number) const { return Has(_current, _processing, number); }
    static bool Has(const QUuid& book, const PageProcessing& processing, int number)
    {
        return Await(ReadCacheManager::IsPageInCache(book, processing, number));
    }
    void Init(const QUuid& book, const PageProcessing& processing = {})
    {
        Await(ReadCacheManager::Initialize(book, processing));
        _current = book;
        _processing = processing;
    }

    const QUuid _a = QUuid::createUuid();
    const QUuid _b = QUuid::createUuid();
    const QByteArray _page = VellixFixtures::MakeImage(30, 40, "JPEG", 3);
    QUuid _current;
    PageProcessing _processing;
};

TEST_F(ReadCacheManagerTest, StoredPagesAreReadBackAndSurviveARestart)
{
    Init(_a);
    EXPECT_FALSE(Has(3));
    Store(3, _page);
    EXPECT_TRUE(Has(3));
    EXPECT_EQ(Read(3), _page);
    EXPECT_TRUE(QFileInfo::exists(ReadCacheManager::BookCacheFolder(_a) + QStringLiteral("/3")));

    ReadCacheManager::ResetForTesting(); // a new process
    Init(_a);
    EXPECT_TRUE(Has(3));
    EXPECT_EQ(Read(3), _page);
}

TEST_F(ReadCacheManagerTest, TheStreamStandsAtItsEndAndOnlyTheRestOfAPageIsStored)
{
    Init(_a);
    PageInfo page(_page);
    page.Content()->seek(10);
    Await(ReadCacheManager::AddPageToCache(_a, {}, 1, page));
    auto stream = Await(ReadCacheManager::GetPageFromCache(_a, {}, 1));
    EXPECT_EQ(stream->pos(), stream->size());
    EXPECT_EQ(stream->data(), _page.mid(10));
}

TEST_F(ReadCacheManagerTest, SwitchingBooksDeletesThePreviousBook)
{
    Init(_a);
    Store(3, _page);
    Init(_b);
    EXPECT_FALSE(Has(3));
    EXPECT_FALSE(QFileInfo::exists(ReadCacheManager::BookCacheFolder(_a)));
    Init(_a);
    EXPECT_FALSE(Has(3));
}

TEST_F(ReadCacheManagerTest, PagesMadeWithOtherProcessingAreDropped)
{
    PageProcessing night;
    night.NightMode = true;
    night.Whites = 0.9;
    night.G = 0.1;
    night.B = 0.3;
    PageProcessing sized;
    sized.TargetWidth = 1080;
    Init(_a, night);
    Store(1, _page);
    Init(_a, night);
    EXPECT_TRUE(Has(1)) << "same processing keeps the page";
    Init(_a, sized);
    EXPECT_FALSE(Has(1));
    EXPECT_FALSE(QFileInfo::exists(ReadCacheManager::BookCacheFolder(_a) + QStringLiteral("/1")));
    Store(2, _page);
    Init(_a);
    EXPECT_FALSE(Has(2)) << "no processing is a processing too";
}

// What a crash leaves behind (a store that never got renamed, stray files) is never served.
TEST_F(ReadCacheManagerTest, LeftoversAndForeignFilesAreNotPages)
{
    Init(_a);
    const QString folder = ReadCacheManager::BookCacheFolder(_a);
    VellixFixtures::WriteFile(folder + QStringLiteral("/.4.partial"), _page.left(10));
    const QString temporary = folder + QStringLiteral("/_0f8fad5b-d9cb-469f-a165-70867728950e");
    VellixFixtures::WriteFile(temporary, _page.left(10));
    VellixFixtures::WriteFile(folder + QStringLiteral("/notes.txt"), "x");
    VellixFixtures::WriteFile(folder + QStringLiteral("/07"), _page);
    Init(_a);
    EXPECT_FALSE(Has(4));
    EXPECT_FALSE(Has(7));
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/.4.partial")));
    EXPECT_FALSE(QFileInfo::exists(temporary));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/notes.txt")));
    EXPECT_THROW(Read(5), ArgumentException);
    try {
        Read(5);
    } catch (const ArgumentException& e) {
        EXPECT_STREQ(e.what(), "pageNumber not found in cache");
    }
}

// A failed store deletes the page and turns the cache off for the rest of the process.
TEST_F(ReadCacheManagerTest, AFailedStoreDisablesTheCache)
{
    Init(_b);
    Store(1, _page);
    const QString folder = ReadCacheManager::BookCacheFolder(_b);
    ASSERT_TRUE(QDir(folder).removeRecursively());
    VellixFixtures::WriteFile(folder, "a file where the folder should be");
    Store(2, _page);
    EXPECT_FALSE(ReadCacheManager::IsEnabled());
    EXPECT_FALSE(Has(1));
    EXPECT_FALSE(Has(2));
    try {
        Read(1);
        FAIL();
    } catch (const InvalidOperationException& e) {
        EXPECT_STREQ(e.what(), "cache feature is disabled");
    }
}

TEST_F(ReadCacheManagerTest, ClearEmptiesTheCacheFolder)
{
    Init(_a);
    Store(0, _page);
    VellixFixtures::WriteFile(ReadCacheManager::CacheFolder() + QStringLiteral("/loose"), "x");
    Await(ReadCacheManager::Clear());
    EXPECT_FALSE(Has(0));
    EXPECT_TRUE(QDir(ReadCacheManager::CacheFolder()).exists());
    EXPECT_TRUE(QDir(ReadCacheManager::CacheFolder()).isEmpty());
    Store(0, _page);
    EXPECT_TRUE(Has(0)) << "storing after Clear makes the folder again";
}

// Operations queue on the lock: a store and a read started together both complete, in order.
TEST_F(ReadCacheManagerTest, ConcurrentOperationsAreSerialised)
{
    Init(_a);
    PageInfo first(_page), second(_page.left(100));
    auto store1 = ReadCacheManager::AddPageToCache(_a, {}, 1, first);
    auto store2 = ReadCacheManager::AddPageToCache(_a, {}, 1, second);
    auto check = ReadCacheManager::IsPageInCache(_a, {}, 1);
    Await(std::move(store1));
    Await(std::move(store2));
    EXPECT_TRUE(Await(std::move(check)));
    EXPECT_EQ(Read(1), _page.left(100));
}

// A preload that finishes after the reader moved on must not file its page under the new
// book or the new processing, where it would be served after every restart.
TEST_F(ReadCacheManagerTest, LatePagesOfAnotherBookOrProcessingAreNotStored)
{
    PageProcessing night;
    night.NightMode = true;
    night.Whites = 0.8;
    Init(_a);
    Init(_b);
    Store(_a, {}, 5, _page);
    EXPECT_FALSE(Has(_b, {}, 5));
    EXPECT_FALSE(Has(_a, {}, 5)) << "the cache holds B, not A";
    EXPECT_FALSE(QFileInfo::exists(ReadCacheManager::BookCacheFolder(_b) + QStringLiteral("/5")));

    Init(_b, night);
    Store(_b, {}, 6, _page); // made before night mode was switched on
    EXPECT_FALSE(Has(_b, night, 6));
    EXPECT_FALSE(Has(_b, {}, 6));
    Store(_b, night, 6, _page);
    EXPECT_TRUE(Has(_b, night, 6));
    EXPECT_THROW(Await(ReadCacheManager::GetPageFromCache(_b, {}, 6)), ArgumentException);
    EXPECT_THROW(Await(ReadCacheManager::GetPageFromCache(_a, night, 6)), ArgumentException);
    EXPECT_EQ(Read(6), _page);
}

// The check that a page is cached and its read share one hold of the lock: a switch to
// another book queued in between cannot make the read miss (or read the other book).
TEST_F(ReadCacheManagerTest, ASwitchQueuedDuringARequestDoesNotSplitCheckAndRead)
{
    Init(_a);
    Store(3, _page);
    PageInfo busy(_page);
    auto holding = ReadCacheManager::AddPageToCache(_a, {}, 7, busy); // holds the lock on the pool
    auto get = ReadCacheManager::GetPageFromCache(_a, {}, 3);
    auto toB = ReadCacheManager::Initialize(_b);
    Await(std::move(holding));
    auto stream = Await(std::move(get));
    EXPECT_EQ(stream->data(), _page);
    Await(std::move(toB));
    EXPECT_FALSE(Has(_a, {}, 3));
}

// The cache's own time-out: while one operation is stuck in the file system (a page that is
// a pipe nobody writes to), the others give up after the wait instead of queuing for ever:
// questions answer "not cached", stores store nothing, the rest fail with a time-out.
TEST_F(ReadCacheManagerTest, OperationsGiveUpWhenTheLockStaysBusy)
{
    Init(_a);
    Store(3, _page);
    const QString pipe = ReadCacheManager::BookCacheFolder(_a) + QStringLiteral("/5");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    Init(_a);
    ASSERT_TRUE(Has(5));

    auto stuck = ReadCacheManager::GetPageFromCache(_a, {}, 5);
    // Whatever happens below, the stuck read ends: a writer opens the pipe and closes it.
    struct Release
    {
        QString path;
        QByteArray bytes;
        bool done = false;
        void operator()()
        {
            if (done)
                return;
            int fd = -1;
            VellixTest::SpinUntil([&] {
                fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
                return fd >= 0;
            });
            if (fd >= 0) {
                [[maybe_unused]] const auto n = ::write(fd, bytes.constData(), size_t(bytes.size()));
                ::close(fd);
            }
            done = true;
        }
        ~Release() { (*this)(); }
    } release{pipe, _page};

    PageInfo other(_page);
    auto has = ReadCacheManager::IsPageInCache(_a, {}, 3);
    auto add = ReadCacheManager::AddPageToCache(_a, {}, 4, other);
    auto get = ReadCacheManager::GetPageFromCache(_a, {}, 3);
    auto clear = ReadCacheManager::Clear();
    auto init = ReadCacheManager::Initialize(_b);
    EXPECT_FALSE(Await(std::move(has)));
    Await(std::move(add));
    EXPECT_THROW(Await(std::move(get)), TimeoutException);
    EXPECT_THROW(Await(std::move(clear)), TimeoutException);
    EXPECT_THROW(Await(std::move(init)), TimeoutException);

    release();
    EXPECT_EQ(Await(std::move(stuck))->data(), _page);
    EXPECT_TRUE(ReadCacheManager::IsEnabled());
    EXPECT_FALSE(Has(4)) << "a store that timed out stores nothing";
    EXPECT_TRUE(Has(3)) << "Clear and Initialize timed out: nothing was deleted";
    EXPECT_EQ(Read(3), _page);
}

} // namespace
