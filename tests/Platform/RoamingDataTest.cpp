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

class RoamingDataTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        QFile::remove(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + u'/'
                      + RoamingData::LocalSettingsFileName);
    }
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

    roaming.SetRoamingFolder(_dir.path() + QStringLiteral("/Sync/vellix/"));
    EXPECT_EQ(roaming.RoamingFolder(), _dir.path() + QStringLiteral("/Sync/vellix"));
    EXPECT_EQ(RoamingData().RoamingFolder(), _dir.path() + QStringLiteral("/Sync/vellix"))
        << "the choice is a setting of the device";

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
    Quillbeck::Framework::Utils::EventSubscription counting(roaming.DataChanged, [&] { ++changes; });
    roaming.StartWatching();
    EXPECT_FALSE(VellixTest::SpinUntil([&] { return changes > 0; }, std::chrono::milliseconds(600)))
        << "starting to watch reports nothing";

    // Replaced: written elsewhere and renamed over it.
    Write(_dir.path() + QStringLiteral("/incoming"), "new");
    ASSERT_EQ(std::rename(QFile::encodeName(_dir.path() + QStringLiteral("/incoming")).constData(),
                          QFile::encodeName(_dir.path() + QStringLiteral("/_syncedStatuses")).constData()),
              0);
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return changes > 0; }));
    VellixTest::SpinUntil([] { return false; }, std::chrono::milliseconds(RoamingData::ChangeSettleMs * 2));
    EXPECT_EQ(changes, 1);

    // Rewritten in place.
    Write(_dir.path() + QStringLiteral("/_syncedStatuses"), "newer");
    EXPECT_TRUE(VellixTest::SpinUntil([&] { return changes == 2; }));

    roaming.StopWatching();
    Write(_dir.path() + QStringLiteral("/_syncedStatuses"), "unwatched");
    EXPECT_FALSE(VellixTest::SpinUntil([&] { return changes > 2; }, std::chrono::milliseconds(RoamingData::ChangeSettleMs * 3)));
}

TEST_F(RoamingDataTest, ChoosingAnotherFolderWatchesItAndReportsIt)
{
    QTemporaryDir other;
    RoamingData roaming;
    roaming.SetRoamingFolder(_dir.path());
    int changes = 0;
    Quillbeck::Framework::Utils::EventSubscription counting(roaming.DataChanged, [&] { ++changes; });
    roaming.StartWatching();
    roaming.SetRoamingFolder(other.path());
    EXPECT_TRUE(VellixTest::SpinUntil([&] { return changes == 1; })) << "the new folder may hold statuses";

    Write(_dir.path() + QStringLiteral("/_syncedStatuses"), "old folder");
    EXPECT_FALSE(VellixTest::SpinUntil([&] { return changes > 1; }, std::chrono::milliseconds(RoamingData::ChangeSettleMs * 3)));
    Write(other.path() + QStringLiteral("/_syncedStatuses"), "new folder");
    EXPECT_TRUE(VellixTest::SpinUntil([&] { return changes == 2; }));
}

} // namespace
