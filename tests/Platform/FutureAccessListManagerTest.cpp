/*
 * Runs the remembered-folder list through adding, lookup, removal and recovery from a damaged
 * file. Entries are keyed by a token, the MD5 of the path text, which is why the digest has its
 * own test and expected keys are computed with the same call. The list is static and kept in a
 * file in the app's local data folder, so the fixture clears it before each test, while a fresh
 * temporary directory supplies the real folders. Lookups and the async forms return tasks that
 * Await runs to their end.
 */
#include "Framework/Utils/Exceptions.h"
#include "Platform/Cryptography.h"
#include "Platform/FutureAccessListManager.h"
#include "common/TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Quillbeck::Vellix::Platform;
using namespace Quillbeck::Framework::Utils;

namespace {

class FutureAccessListManagerTest : public ::testing::Test
{
protected:
    // The list's file lies outside dir, so entries of an earlier test would still be there,
    // pointing at folders that were deleted with that test's dir.
    void SetUp() override { FutureAccessListManager::Clear(); }
    QTemporaryDir dir;
};

} // namespace

TEST(CryptographyTest, Md5OfUtf8BytesInLowerCaseHex)
{
    // A null QString is hashed as zero bytes: the result is the MD5 of empty input, not an empty
    // text.
    EXPECT_EQ(Cryptography::ComputeMD5(QString()), QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
    EXPECT_EQ(Cryptography::ComputeMD5(QStringLiteral("abc")), QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
    // "é" as UTF-8 is C3 A9.
    EXPECT_EQ(Cryptography::ComputeMD5(QStringLiteral("\u00e9")),
              QString::fromLatin1(QCryptographicHash::hash("\xC3\xA9", QCryptographicHash::Md5).toHex()));
}

TEST_F(FutureAccessListManagerTest, AddedFolderIsFoundByItsPathOrAFileInside)
{
    const QString folder = dir.path() + QStringLiteral("/Bändé");
    QDir().mkpath(folder);
    FutureAccessListManager::AddFolder(folder);
    EXPECT_EQ(VellixTest::Await(FutureAccessListManager::GetFolder(folder, true)), folder);
    // With false the path names a file and its parent folder is looked up; a.cbz is never created,
    // so the file itself need not exist.
    EXPECT_EQ(VellixTest::Await(FutureAccessListManager::GetFolder(folder + QStringLiteral("/a.cbz"), false)), folder);
}

TEST_F(FutureAccessListManagerTest, AddingTwiceKeepsOneEntryAndTheListSurvivesOnDisk)
{
    FutureAccessListManager::AddFolder(dir.path());
    FutureAccessListManager::AddFolder(dir.path());
    const auto entries = FutureAccessListManager::Entries();
    // Fatal on purpose: firstKey() has no valid result on an empty map.
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries.firstKey(), Cryptography::ComputeMD5(dir.path()));
    EXPECT_TRUE(QFile::exists(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + u'/'
                              + FutureAccessListManager::FileName));
}

TEST_F(FutureAccessListManagerTest, UnknownOrVanishedFolderIsNotFound)
{
    EXPECT_THROW(VellixTest::Await(FutureAccessListManager::GetFolder(dir.path(), true)), FileNotFoundException);
    // Another spelling of the same folder is another token.
    FutureAccessListManager::AddFolder(dir.path());
    EXPECT_THROW(VellixTest::Await(FutureAccessListManager::GetFolder(dir.path() + u'/', true)), FileNotFoundException);

    const QString gone = dir.path() + QStringLiteral("/gone");
    QDir().mkpath(gone);
    FutureAccessListManager::AddFolder(gone);
    QDir(gone).removeRecursively();
    // The token still matches here, so the lookup must also check the disk. A missing grant and a
    // missing folder give the same exception type.
    EXPECT_THROW(VellixTest::Await(FutureAccessListManager::GetFolder(gone, true)), FileNotFoundException);
}

TEST_F(FutureAccessListManagerTest, RemovalByFolderPathOrToken)
{
    const QString a = dir.path() + QStringLiteral("/a"), b = dir.path() + QStringLiteral("/b"),
                  c = dir.path() + QStringLiteral("/c");
    for (const auto& f : {a, b, c}) {
        // The folders must exist, because RemoveFolderAsync throws for a path that is gone, as the
        // next test shows.
        QDir().mkpath(f);
        FutureAccessListManager::AddFolder(f);
    }
    FutureAccessListManager::RemoveFolder(a);
    FutureAccessListManager::RemoveFolder(a); // no grant: no error
    VellixTest::Await(FutureAccessListManager::RemoveFolderAsync(b));
    FutureAccessListManager::RemoveFolderByToken(Cryptography::ComputeMD5(c));
    EXPECT_TRUE(FutureAccessListManager::Entries().isEmpty());
}

TEST_F(FutureAccessListManagerTest, RemovalByPathOfAVanishedFolderFailsAndKeepsTheGrant)
{
    const QString gone = dir.path() + QStringLiteral("/gone");
    QDir().mkpath(gone);
    FutureAccessListManager::AddFolder(gone);
    QDir(gone).removeRecursively();
    EXPECT_THROW(VellixTest::Await(FutureAccessListManager::RemoveFolderAsync(gone)), FileNotFoundException);
    // The folder is checked before the list is touched, so a failed removal leaves the entry in
    // place.
    EXPECT_EQ(FutureAccessListManager::Entries().size(), 1);
}

TEST_F(FutureAccessListManagerTest, ClearForgetsEverything)
{
    FutureAccessListManager::AddFolder(dir.path());
    FutureAccessListManager::Clear();
    EXPECT_TRUE(FutureAccessListManager::Entries().isEmpty());
}

TEST_F(FutureAccessListManagerTest, AnUnreadableListIsKeptAndTheLastGoodListFallsIn)
{
    const QString local = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    const QString list = local + u'/' + FutureAccessListManager::FileName;
    auto corrupt = [&] {
        QFile f(list);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("{not json");
    };
    auto asideCopies = [&] {
        return QDir(local).entryList({FutureAccessListManager::FileName + QStringLiteral(".unreadable*")}, QDir::Files);
    };
    // Copies set aside by an earlier run may still lie in the local data folder, and the counts
    // below are exact.
    for (const QString& old : asideCopies())
        QFile::remove(local + u'/' + old);
    const QString a = dir.path() + QStringLiteral("/A");
    const QString b = dir.path() + QStringLiteral("/B");
    FutureAccessListManager::AddFolder(a);
    // Two additions matter: a backup that lagged one write behind would hold only A, and the count
    // of 3 below would fail. Neither folder is created, so adding does not need it on disk.
    FutureAccessListManager::AddFolder(b);

    // The next addition keeps every earlier grant.
    corrupt();
    FutureAccessListManager::AddFolder(dir.path());
    const auto entries = FutureAccessListManager::Entries();
    EXPECT_EQ(entries.size(), 3);
    EXPECT_TRUE(entries.values().contains(a));
    EXPECT_TRUE(entries.values().contains(b));
    EXPECT_EQ(asideCopies().size(), 1);

    // A second unreadable copy does not replace the first.
    corrupt();
    // Reading alone also recovers the list and sets the bad file aside; no addition is needed for
    // it.
    EXPECT_EQ(VellixTest::Await(FutureAccessListManager::EntriesAsync()).size(), 3);
    EXPECT_EQ(asideCopies().size(), 2);
    // Both copies hold the same bytes, so it does not matter which of them first() returns.
    QFile kept(local + u'/' + asideCopies().first());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("{not json"));
}

TEST_F(FutureAccessListManagerTest, TheAsyncFormsDoTheSameWork)
{
    VellixTest::Await(FutureAccessListManager::AddFolderAsync(dir.path()));
    EXPECT_EQ(FutureAccessListManager::Entries().size(), 1);
    VellixTest::Await(FutureAccessListManager::ForgetFolderAsync(dir.path()));
    EXPECT_TRUE(FutureAccessListManager::Entries().isEmpty());
    FutureAccessListManager::AddFolder(dir.path());
    VellixTest::Await(FutureAccessListManager::ClearAsync());
    EXPECT_TRUE(VellixTest::Await(FutureAccessListManager::EntriesAsync()).isEmpty());
}
