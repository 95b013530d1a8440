// The roaming folder: where it is, the user's choice of it, and its change event.
#include "Framework/Utils/Exceptions.h"
#include "Platform/RoamingData.h"
#include "common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

using Quillbeck::Vellix::Platform::RoamingData;

const QString StatusFile = QStringLiteral("_syncedStatuses");

class RoamingDataTest : public ::testing::Test
{
protected:
    // The chosen folder is stored in this settings file and outlasts the RoamingData object. Left
    // behind, it would send the next test to a temporary folder that is already deleted.
    void TearDown() override
    {
        QFile::remove(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + u'/'
                      + RoamingData::LocalSettingsFileName);
    }
    // Truncating keeps the same file and changes its content, unlike the renames in the tests
    // below. The file is closed on return, so the bytes are out before a test starts waiting.
    static void Write(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    QTemporaryDir _dir;
};

TEST_F(RoamingDataTest, TheFolderIsRoamingInTheLocalDataFolderUntilTheUserChoosesOne)
{
    RoamingData roaming;
    const QString local = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    EXPECT_EQ(roaming.RoamingFolder(), local + QStringLiteral("/roaming"));
    EXPECT_EQ(roaming.RoamingStorageQuota(), 100);

    // The trailing slash is dropped when the path is stored, so paths built by appending a slash
    // and a name do not get two.
    roaming.SetRoamingFolder(_dir.path() + QStringLiteral("/Sync/vellix/"));
    EXPECT_EQ(roaming.RoamingFolder(), _dir.path() + QStringLiteral("/Sync/vellix"));
    EXPECT_EQ(RoamingData().RoamingFolder(), _dir.path() + QStringLiteral("/Sync/vellix"))
        << "the choice is a setting of the device";

    // A relative path would mean a different place for each working directory, so it is refused;
    // an empty one drops the choice and brings the default back.
    EXPECT_THROW(roaming.SetRoamingFolder(QStringLiteral("relative/folder")),
                 Quillbeck::Framework::Utils::ArgumentException);
    roaming.SetRoamingFolder(QString());
    EXPECT_EQ(roaming.RoamingFolder(), local + QStringLiteral("/roaming"));
}

TEST_F(RoamingDataTest, AReplacedOrRewrittenFileIsReportedOnceAfterTheBurst)
{
    RoamingData roaming;
    roaming.SetRoamingFolder(_dir.path());
    Write(_dir.path() + QStringLiteral("/_syncedStatuses"), "old");
    int changes = 0;
    // Declared after roaming and changes, so it is destroyed before the counter that its lambda
    // writes to.
    Quillbeck::Framework::Utils::EventSubscription counting(roaming.DataChanged, [&] { ++changes; });
    roaming.StartWatching(StatusFile);
    EXPECT_FALSE(VellixTest::SpinUntil([&] { return changes > 0; }, std::chrono::milliseconds(600)))
        << "starting to watch reports nothing";

    // Replaced: written elsewhere and renamed over it.
    Write(_dir.path() + QStringLiteral("/incoming"), "new");
    // QFile::rename does not overwrite an existing file, hence std::rename. The path now names
    // another file, so a watch tied to the old one no longer covers it.
    ASSERT_EQ(std::rename(QFile::encodeName(_dir.path() + QStringLiteral("/incoming")).constData(),
                          QFile::encodeName(_dir.path() + QStringLiteral("/_syncedStatuses")).constData()),
              0);
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return changes > 0; }));
    // The condition is never true, so this only runs the event loop for two settle times; a second
    // report of the same burst would arrive in it and be counted.
    VellixTest::SpinUntil([] { return false; }, std::chrono::milliseconds(RoamingData::ChangeSettleMs * 2));
    EXPECT_EQ(changes, 1);

    // Rewritten in place.
    Write(_dir.path() + QStringLiteral("/_syncedStatuses"), "newer");
    // This also shows that the watch moved to the file that was renamed into place.
    EXPECT_TRUE(VellixTest::SpinUntil([&] { return changes == 2; }));

    roaming.StopWatching();
    Write(_dir.path() + QStringLiteral("/_syncedStatuses"), "unwatched");
    EXPECT_FALSE(VellixTest::SpinUntil([&] { return changes > 2; }, std::chrono::milliseconds(RoamingData::ChangeSettleMs * 3)));
}

TEST_F(RoamingDataTest, OnlyTheStatusFileAndItsFolderAreWatched)
{
    // The user pointed the roaming folder at a whole synced drive.
    for (int i = 0; i < 20; ++i)
        Write(_dir.path() + QStringLiteral("/document %1.txt").arg(i), "text");
    Write(_dir.path() + u'/' + StatusFile, "old");
    RoamingData roaming;
    roaming.SetRoamingFolder(_dir.path());
    int changes = 0;
    Quillbeck::Framework::Utils::EventSubscription counting(roaming.DataChanged, [&] { ++changes; });
    roaming.StartWatching(StatusFile);
    QStringList watched = roaming.WatchedPaths();
    // The order of the watched paths is not part of the contract. Sorted, the folder comes before
    // its own file, being a prefix of it.
    watched.sort();
    EXPECT_EQ(watched, (QStringList{_dir.path(), _dir.path() + u'/' + StatusFile}));

    // Other files written in place, added or removed change no status.
    Write(_dir.path() + QStringLiteral("/document 3.txt"), "edited by the user");
    Write(_dir.path() + QStringLiteral("/new photo.jpg"), "jpeg");
    QFile::remove(_dir.path() + QStringLiteral("/document 4.txt"));
    // Adding and removing files does touch the watched folder, so a notice from the folder must be
    // checked against the status file before it is reported.
    EXPECT_FALSE(VellixTest::SpinUntil([&] { return changes > 0; }, std::chrono::milliseconds(RoamingData::ChangeSettleMs * 3)));
    EXPECT_EQ(roaming.WatchedPaths().size(), 2);

    // The status file removed and made again is watched again.
    QFile::remove(_dir.path() + u'/' + StatusFile);
    // The removal itself is change 1. The file's own watch ends with it, and the folder's watch is
    // what notices the return as change 2.
    EXPECT_TRUE(VellixTest::SpinUntil([&] { return changes == 1; }));
    Write(_dir.path() + u'/' + StatusFile, "back");
    EXPECT_TRUE(VellixTest::SpinUntil([&] { return changes == 2; }));
    EXPECT_TRUE(roaming.WatchedPaths().contains(_dir.path() + u'/' + StatusFile));
}

TEST_F(RoamingDataTest, OurOwnWriteIsNoChange)
{
    RoamingData roaming;
    roaming.SetRoamingFolder(_dir.path());
    Write(_dir.path() + u'/' + StatusFile, "old");
    int changes = 0;
    Quillbeck::Framework::Utils::EventSubscription counting(roaming.DataChanged, [&] { ++changes; });
    roaming.StartWatching(StatusFile);

    // A push: a copy written beside the file and renamed over it, then noted.
    Write(_dir.path() + QStringLiteral("/_copy"), "ours");
    ASSERT_EQ(std::rename(QFile::encodeName(_dir.path() + QStringLiteral("/_copy")).constData(),
                          QFile::encodeName(_dir.path() + u'/' + StatusFile).constData()),
              0);
    // This comes after the rename, when our content is in place, and before the event loop runs
    // again, so the pending notice finds the change already marked as ours.
    roaming.NoteOwnChange();
    EXPECT_FALSE(VellixTest::SpinUntil([&] { return changes > 0; }, std::chrono::milliseconds(RoamingData::ChangeSettleMs * 3)));

    // Another device's change after it is news.
    Write(_dir.path() + u'/' + StatusFile, "theirs, longer");
    EXPECT_TRUE(VellixTest::SpinUntil([&] { return changes == 1; }));
}

TEST_F(RoamingDataTest, ChoosingAnotherFolderWatchesItAndReportsIt)
{
    QTemporaryDir other;
    RoamingData roaming;
    // Chosen before the subscription and the watch, so this first choice is not counted.
    roaming.SetRoamingFolder(_dir.path());
    int changes = 0;
    Quillbeck::Framework::Utils::EventSubscription counting(roaming.DataChanged, [&] { ++changes; });
    roaming.StartWatching(StatusFile);
    roaming.SetRoamingFolder(other.path());
    EXPECT_TRUE(VellixTest::SpinUntil([&] { return changes == 1; })) << "the new folder may hold statuses";

    Write(_dir.path() + QStringLiteral("/_syncedStatuses"), "old folder");
    EXPECT_FALSE(VellixTest::SpinUntil([&] { return changes > 1; }, std::chrono::milliseconds(RoamingData::ChangeSettleMs * 3)));
    Write(other.path() + QStringLiteral("/_syncedStatuses"), "new folder");
    EXPECT_TRUE(VellixTest::SpinUntil([&] { return changes == 2; }));
}

} // namespace
