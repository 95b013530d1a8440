#include "ArchiveFixtures.h"
#include "common/TestSupport.h"

#include "Framework/Utils/Exceptions.h"
#include "Model/Parsers/ReadCacheManager.h"

#include <QDir>
#include <QFile>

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

    static void Store(int number, const QByteArray& bytes)
    {
        PageInfo page(bytes);
        Await(ReadCacheManager::AddPageToCache(number, page));
    }
    static QByteArray Read(int number)
    {
        PageInfo page(Await(ReadCacheManager::GetPageFromCache(number)));
        return page.Bytes();
    }
    static bool Has(int number) { return Await(ReadCacheManager::IsPageInCache(number)); }

    const QUuid _a = QUuid::createUuid();
    const QUuid _b = QUuid::createUuid();
    const QByteArray _page = VellixFixtures::MakeImage(30, 40, "JPEG", 3);
};

TEST_F(ReadCacheManagerTest, StoredPagesAreReadBackAndSurviveARestart)
{
    Await(ReadCacheManager::Initialize(_a));
    EXPECT_FALSE(Has(3));
    Store(3, _page);
    EXPECT_TRUE(Has(3));
    EXPECT_EQ(Read(3), _page);
    EXPECT_TRUE(QFileInfo::exists(ReadCacheManager::BookCacheFolder(_a) + QStringLiteral("/3")));

    ReadCacheManager::ResetForTesting(); // a new process
    Await(ReadCacheManager::Initialize(_a));
    EXPECT_TRUE(Has(3));
    EXPECT_EQ(Read(3), _page);
}

TEST_F(ReadCacheManagerTest, TheStreamStandsAtItsEndAndOnlyTheRestOfAPageIsStored)
{
    Await(ReadCacheManager::Initialize(_a));
    PageInfo page(_page);
    page.Content()->seek(10);
    Await(ReadCacheManager::AddPageToCache(1, page));
    auto stream = Await(ReadCacheManager::GetPageFromCache(1));
    EXPECT_EQ(stream->pos(), stream->size());
    EXPECT_EQ(stream->data(), _page.mid(10));
}

TEST_F(ReadCacheManagerTest, SwitchingBooksDeletesThePreviousBook)
{
    Await(ReadCacheManager::Initialize(_a));
    Store(3, _page);
    Await(ReadCacheManager::Initialize(_b));
    EXPECT_FALSE(Has(3));
    EXPECT_FALSE(QFileInfo::exists(ReadCacheManager::BookCacheFolder(_a)));
    Await(ReadCacheManager::Initialize(_a));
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
    Await(ReadCacheManager::Initialize(_a, night));
    Store(1, _page);
    Await(ReadCacheManager::Initialize(_a, night));
    EXPECT_TRUE(Has(1)) << "same processing keeps the page";
    Await(ReadCacheManager::Initialize(_a, sized));
    EXPECT_FALSE(Has(1));
    EXPECT_FALSE(QFileInfo::exists(ReadCacheManager::BookCacheFolder(_a) + QStringLiteral("/1")));
    Store(2, _page);
    Await(ReadCacheManager::Initialize(_a));
    EXPECT_FALSE(Has(2)) << "no processing is a processing too";
}

// What a crash leaves behind (a store that never got renamed, stray files) is never served.
TEST_F(ReadCacheManagerTest, LeftoversAndForeignFilesAreNotPages)
{
    Await(ReadCacheManager::Initialize(_a));
    const QString folder = ReadCacheManager::BookCacheFolder(_a);
    VellixFixtures::WriteFile(folder + QStringLiteral("/.4.partial"), _page.left(10));
    VellixFixtures::WriteFile(folder + QStringLiteral("/notes.txt"), "x");
    VellixFixtures::WriteFile(folder + QStringLiteral("/07"), _page);
    Await(ReadCacheManager::Initialize(_a));
    EXPECT_FALSE(Has(4));
    EXPECT_FALSE(Has(7));
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/.4.partial")));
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
    Await(ReadCacheManager::Initialize(_b));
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
    Await(ReadCacheManager::Initialize(_a));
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
    Await(ReadCacheManager::Initialize(_a));
    PageInfo first(_page), second(_page.left(100));
    auto store1 = ReadCacheManager::AddPageToCache(1, first);
    auto store2 = ReadCacheManager::AddPageToCache(1, second);
    auto check = ReadCacheManager::IsPageInCache(1);
    Await(std::move(store1));
    Await(std::move(store2));
    EXPECT_TRUE(Await(std::move(check)));
    EXPECT_EQ(Read(1), _page.left(100));
}

} // namespace
