/*
 * Pins down the Settings record first in memory and then through storage. The plain tests cover
 * construction, SetDefaults, SetFields and the shared instance without touching a file. The
 * SettingsStorage tests run on the storage fixture and check that Load falls back to the defaults
 * when the file is absent or unreadable, and that Save and ClearSearchSmartView reach the disk. A
 * freshly built record and one after SetDefaults differ, which several checks depend on.
 */
#include "StorageFixture.h"
#include "common/TestSupport.h"

#include "Model/Settings.h"
#include "Model/Storage/StorageManager.h"

#include <gtest/gtest.h>

using namespace Quillbeck::Vellix::Model;

TEST(SettingsRecord, ConstructionAndDefaults)
{
    Settings settings;
    EXPECT_EQ(settings.Context, AppContext::Library);
    // Construction leaves the colour null; SetDefaults fills in #000000. A null colour after Load
    // therefore tells that the defaults were not applied.
    EXPECT_TRUE(settings.PageBackgroundColor.isNull());
    EXPECT_FALSE(settings.CurrentSmartView.has_value());
    EXPECT_FALSE(settings.ShowHiddenElements);
    EXPECT_FALSE(settings.SyncEnabled);
    // These settings are optionals with three states, and a new record holds "not chosen yet"
    // rather than false.
    EXPECT_FALSE(settings.SmartMode.has_value());
    EXPECT_FALSE(settings.AutoRefreshLibrary.has_value());
    EXPECT_FALSE(settings.LastSyncDate.has_value());
    EXPECT_FALSE(settings.RedTileBackground());
    EXPECT_EQ(settings.PageMode, PageMode::OnePage);
    EXPECT_EQ(settings.FitMode, FitMode::FitWidth);
    EXPECT_EQ(settings.BackAction, BackAction::GoToLibrary);

    settings.Context = AppContext::Read;
    settings.BookId = QUuid::createUuid();
    settings.ShelfId = QUuid::createUuid();
    settings.CurrentSmartView = SmartViews::SmartView(SmartViews::SmartViewType::Favorite);
    settings.SyncEnabled = true;
    settings.SetDefaults();
    EXPECT_EQ(settings.Context, AppContext::Library);
    EXPECT_TRUE(settings.BookId.isNull());
    EXPECT_TRUE(settings.ShelfId.isNull());
    EXPECT_EQ(settings.PageBackgroundColor, QStringLiteral("#000000"));
    EXPECT_FALSE(settings.CurrentSmartView.has_value());
    // SetDefaults is a partial reset: context, ids, colour and smart view go back, but the sync
    // choice is kept.
    EXPECT_TRUE(settings.SyncEnabled);
}

TEST(SettingsRecord, MustSmartRenameBooks)
{
    Settings settings;
    // An unset choice counts as yes; an explicit false is what turns renaming off.
    EXPECT_TRUE(settings.MustSmartRenameBooks());
    settings.SmartRenameBooks = false;
    EXPECT_FALSE(settings.MustSmartRenameBooks());
    settings.SmartRenameBooks = true;
    EXPECT_TRUE(settings.MustSmartRenameBooks());
}

TEST(SettingsRecord, SetFieldsCopiesEverything)
{
    Settings source;
    source.AppVersion = QStringLiteral("1.2.3");
    source.SetRedTileBackground(true);
    source.LastSyncDate = QDateTime::currentDateTime();
    source.CurrentSmartView = SmartViews::SmartView(SmartViews::SmartViewType::SearchQuery);
    source.CurrentSmartView->Argument = QStringLiteral("batman");
    Settings target;
    target.SetFields(source);
    EXPECT_EQ(target.AppVersion, source.AppVersion);
    EXPECT_TRUE(target.RedTileBackground());
    EXPECT_EQ(target.LastSyncDate, source.LastSyncDate);
    EXPECT_EQ(target.CurrentSmartView, source.CurrentSmartView);
}

TEST(SettingsRecord, InstanceIsOneRecord)
{
    // Compares addresses, so two equal copies would not pass.
    EXPECT_EQ(&Settings::Instance(), &Settings::Instance());
    EXPECT_EQ(Settings::DarkBackgroundColor, QStringLiteral("#000000"));
    EXPECT_EQ(Settings::LightBackgroundColor, QStringLiteral("#FFFFFF"));
}

using SettingsStorage = VellixTest::StorageTest;

TEST_F(SettingsStorage, LoadWithoutAFileAppliesTheDefaults)
{
    Settings settings;
    settings.Context = AppContext::Shelf;
    VellixTest::Await(settings.Load());
    EXPECT_EQ(settings.Context, AppContext::Library);
    EXPECT_EQ(settings.PageBackgroundColor, Settings::DarkBackgroundColor);
}

TEST_F(SettingsStorage, SaveAndLoadAgain)
{
    Settings settings;
    settings.SetDefaults();
    settings.SyncEnabled = true;
    settings.CurrentSmartView = SmartViews::SmartView(SmartViews::SmartViewType::Favorite);
    VellixTest::Await(settings.Save());
    Settings loaded;
    VellixTest::Await(loaded.Load());
    EXPECT_TRUE(loaded.SyncEnabled);
    // Stops the test here if the view is missing, because the next line dereferences the optional.
    ASSERT_TRUE(loaded.CurrentSmartView.has_value());
    EXPECT_EQ(loaded.CurrentSmartView->ViewType, SmartViews::SmartViewType::Favorite);

    // A remembered search is dropped; other views stay.
    VellixTest::Await(loaded.ClearSearchSmartView());
    EXPECT_TRUE(loaded.CurrentSmartView.has_value());
    loaded.CurrentSmartView = SmartViews::SmartView(SmartViews::SmartViewType::SearchQuery);
    loaded.CurrentSmartView->Argument = QStringLiteral("batman");
    VellixTest::Await(loaded.ClearSearchSmartView());
    EXPECT_FALSE(loaded.CurrentSmartView.has_value());
    // The file still held the Favorite view from the Save above, so finding no view now shows that
    // ClearSearchSmartView wrote its change to disk.
    Settings reread;
    VellixTest::Await(reread.Load());
    EXPECT_FALSE(reread.CurrentSmartView.has_value());
}

TEST_F(SettingsStorage, AFileThatDoesNotReadGivesTheDefaults)
{
    {
        // The inner block destroys the QFile, which closes it and flushes the bytes before Load
        // opens the same path.
        QFile file(Local() + QStringLiteral("/_settings.xml"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<not xml");
    }
    Settings settings;
    // Set beforehand so that the null id below shows old values are reset, not just left alone,
    // when reading fails.
    settings.BookId = QUuid::createUuid();
    VellixTest::Await(settings.Load());
    EXPECT_TRUE(settings.BookId.isNull());
    EXPECT_EQ(settings.PageBackgroundColor, Settings::DarkBackgroundColor);
}
