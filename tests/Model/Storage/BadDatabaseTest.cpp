/*
 * Feeds the storage layer databases it can't use and checks which error kind reaches the caller: a
 * file of plain text, a file with no Book table, a file locked by another connection, and an id
 * with no row. Each operation runs through Await, so a failure inside the asynchronous call
 * surfaces as an exception that FailureKindOf turns into a comparable value. The tests also check
 * what must survive a failure: the file's bytes, the stored row and a released storage lock.
 */
#include "Model/StorageFixture.h"
#include "RawDb.h"
#include "common/TestSupport.h"

#include "Model/Book.h"
#include "Model/Storage/DatabaseException.h"
#include "Model/Storage/StorageManager.h"

#include <gtest/gtest.h>

using namespace Quillbeck::Vellix::Model;
using namespace Quillbeck::Vellix::Model::Storage;
using VellixTest::Await;

namespace {

// Runs the operation and returns the kind of the DatabaseException it throws. If nothing is thrown
// the test is marked failed and Other is returned; exceptions of different types pass through to
// the test framework.
template <typename F>
DatabaseException::Kind FailureKindOf(F&& operation)
{
    try {
        operation();
    } catch (const DatabaseException& error) {
        EXPECT_NE(std::string(error.what()), "");
        return error.ErrorKind;
    }
    ADD_FAILURE() << "no failure";
    return DatabaseException::Kind::Other;
}

// LoadBooks matches records by Id, so a book with nothing else set is enough to ask for one.
BookPtr Stub(const QUuid& id)
{
    auto stub = std::make_shared<Book>();
    stub->Id = id;
    return stub;
}

} // namespace

using BadDatabase = VellixTest::StorageTest;

TEST_F(BadDatabase, AFileThatIsNotSQLiteIsReportedAndLeftAlone)
{
    QByteArray junk;
    for (int i = 0; i < 300; ++i)
        junk += "This is the user's own file, not a database. ";
    {
        // The inner scope closes the file, which flushes the buffered write before SQLite opens
        // the same path.
        QFile file(DbPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(junk);
    }
    auto book = std::make_shared<Book>(QStringLiteral("/a.cbz"), QString());
    EXPECT_EQ(FailureKindOf([&] { Await(StorageManager::LoadBooks({Stub(book->Id)})); }),
              DatabaseException::Kind::NotADatabase);
    EXPECT_EQ(FailureKindOf([&] { Await(StorageManager::SaveBook(book)); }), DatabaseException::Kind::NotADatabase);
    EXPECT_EQ(FailureKindOf([&] { Await(StorageManager::SaveBooks({book})); }), DatabaseException::Kind::NotADatabase);
    EXPECT_EQ(FailureKindOf([&] { Await(StorageManager::LoadBook(book->Id)); }), DatabaseException::Kind::NotADatabase);
    EXPECT_EQ(FailureKindOf([&] { Await(StorageManager::ClearAllBooks()); }), DatabaseException::Kind::NotADatabase);
    EXPECT_FALSE(Await(StorageManager::LibraryExists()));
    QFile file(DbPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Byte equality proves that even the failed saves and ClearAllBooks neither truncated nor
    // rewrote the file.
    EXPECT_EQ(file.readAll(), junk);
    EXPECT_FALSE(StorageManager::StorageLock().IsLocked());
}

TEST_F(BadDatabase, AMissingTableIsReported)
{
    const QUuid id = QUuid::createUuid();
    EXPECT_EQ(FailureKindOf([&] { Await(StorageManager::LoadBooks({Stub(id)})); }),
              DatabaseException::Kind::MissingTable);
    EXPECT_EQ(FailureKindOf([&] { Await(StorageManager::LoadBook(id)); }), DatabaseException::Kind::MissingTable);
    EXPECT_EQ(FailureKindOf([&] { Await(StorageManager::SaveBook(Stub(id))); }), DatabaseException::Kind::MissingTable);
    // First start: no table and no library file.
    EXPECT_FALSE(Await(StorageManager::LibraryExists()));
    EXPECT_TRUE(QFile::exists(DbPath()));
}

TEST_F(BadDatabase, ALockedFileIsReportedAsBusyAndLosesNothing)
{
    CreateTable();
    auto book = std::make_shared<Book>(QStringLiteral("/a.cbz"), QString());
    Await(StorageManager::SaveBook(book));
    VellixTest::RawDb writer(DbPath());
    // An exclusive transaction keeps out readers too, so loading is refused here just as clearing
    // is.
    ASSERT_EQ(writer.Exec("BEGIN EXCLUSIVE"), SQLITE_OK);
    EXPECT_EQ(FailureKindOf([&] { Await(StorageManager::LoadBooks({Stub(book->Id)})); }), DatabaseException::Kind::Busy);
    EXPECT_EQ(FailureKindOf([&] { Await(StorageManager::ClearAllBooks()); }), DatabaseException::Kind::Busy);
    writer.Exec("ROLLBACK");
    // The rollback has to come first, or this count would meet the same lock.
    EXPECT_EQ(Db().Count(), 1);
}

TEST_F(BadDatabase, LoadBookOfAnUnknownIdFails)
{
    CreateTable();
    EXPECT_EQ(FailureKindOf([&] { Await(StorageManager::LoadBook(QUuid::createUuid())); }),
              DatabaseException::Kind::NotFound);
}
