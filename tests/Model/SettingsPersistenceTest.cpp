/*
 * Exercises Settings against a real file, _settings.xml in the fixture's local folder. Values
 * written through one Settings object are read back through a fresh one, so a match has to come
 * from the file and not from memory. Missing or damaged input must end in the defaults, while
 * clearing a remembered search and migrating the version are checked for what they change and when
 * they write.
 */
#include "Model/Helpers/AppVersion.h"
#include "Model/Library.h"
#include "Model/Settings.h"
#include "StorageFixture.h"
#include "common/TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace Quillbeck::Vellix::Model;
using Quillbeck::Vellix::Model::Storage::StorageManager;
using VellixTest::Await;

namespace {

class SettingsPersistence : public VellixTest::StorageTest
{
protected:
    void TearDown() override
    {
        // The Library instance is reset before the base teardown, while the storage fixture is
        // still in place.
        Library::ResetInstance();
        StorageTest::TearDown();
    }
};

} // namespace

TEST_F(SettingsPersistence, LoadWithoutAFileOrWithADamagedOneAppliesTheDefaults)
{
    Settings settings;
    // Starts away from the default, so a Load that changed nothing would fail the check.
    settings.Context = AppContext::Read;
    Await(settings.Load());
    EXPECT_EQ(settings.Context, AppContext::Library);
    EXPECT_EQ(settings.PageBackgroundColor, Settings::DarkBackgroundColor);

    QFile file(Local() + QStringLiteral("/_settings.xml"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The elements are never closed, so parsing breaks off partway. Load must still complete, and
    // Shelf must give way to Library.
    file.write("<Settings><Context>Nowhere");
    file.close();
    Settings damaged;
    damaged.Context = AppContext::Shelf;
    Await(damaged.Load());
    EXPECT_EQ(damaged.Context, AppContext::Library);
}

TEST_F(SettingsPersistence, SaveThenLoadKeepsTheValues)
{
    Settings settings;
    settings.Context = AppContext::Shelf;
    settings.ShelfId = QUuid::createUuid();
    settings.SyncEnabled = true;
    settings.AutoCropPages = false;
    Await(settings.Save());

    Settings loaded;
    Await(loaded.Load());
    EXPECT_EQ(loaded.Context, AppContext::Shelf);
    EXPECT_EQ(loaded.ShelfId, settings.ShelfId);
    EXPECT_TRUE(loaded.SyncEnabled);
    ASSERT_TRUE(loaded.AutoCropPages.has_value());
    EXPECT_FALSE(*loaded.AutoCropPages);
    // Read without a failure: the defaults are not applied on top.
    EXPECT_TRUE(loaded.PageBackgroundColor.isNull());
}

TEST_F(SettingsPersistence, ClearSearchSmartViewKeepsOtherViews)
{
    Settings settings;
    // The type of the view decides, not whether one is set, so a Favorite view has to survive the
    // call.
    settings.CurrentSmartView = SmartViews::SmartView(SmartViews::SmartViewType::Favorite);
    Await(settings.ClearSearchSmartView());
    EXPECT_TRUE(settings.CurrentSmartView.has_value());

    settings.CurrentSmartView = SmartViews::SmartView(SmartViews::SmartViewType::SearchQuery);
    Await(settings.ClearSearchSmartView());
    EXPECT_FALSE(settings.CurrentSmartView.has_value());
    Settings loaded;
    Await(loaded.Load());
    EXPECT_FALSE(loaded.CurrentSmartView.has_value());
}

TEST_F(SettingsPersistence, MigrateVersionStoresTheVersionOnlyWhenItChanged)
{
    const QString current = Helpers::AppVersion::GetDisplayVersion();
    Settings same;
    same.AppVersion = current;
    Await(same.MigrateVersionIfRequired());
    // Equal versions must not cause a write; a save would have created the file.
    EXPECT_FALSE(QFile::exists(Local() + QStringLiteral("/_settings.xml")));

    Settings older;
    older.AppVersion = QStringLiteral("0.0.1");
    Await(older.MigrateVersionIfRequired());
    EXPECT_EQ(older.AppVersion, current);
    Settings loaded;
    Await(loaded.Load());
    EXPECT_EQ(loaded.AppVersion, current);
}
