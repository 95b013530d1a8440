#include "Model/Settings.h"

#include <gtest/gtest.h>

using namespace Quillbeck::Vellix::Model;

TEST(SettingsRecord, ConstructionAndDefaults)
{
    Settings settings;
    EXPECT_EQ(settings.Context, AppContext::Library);
    EXPECT_TRUE(settings.PageBackgroundColor.isNull());
    EXPECT_FALSE(settings.CurrentSmartView.has_value());
    EXPECT_FALSE(settings.ShowHiddenElements);
    EXPECT_FALSE(settings.SyncEnabled);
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
    EXPECT_TRUE(settings.SyncEnabled);
}

TEST(SettingsRecord, MustSmartRenameBooks)
{
    Settings settings;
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
    EXPECT_EQ(&Settings::Instance(), &Settings::Instance());
    EXPECT_EQ(Settings::DarkBackgroundColor, QStringLiteral("#000000"));
    EXPECT_EQ(Settings::LightBackgroundColor, QStringLiteral("#FFFFFF"));
}
