/*
 * Checks version parsing and formatting, the choice of a language tag, and the mapping of network
 * reachability to a yes or no. Fixed inputs go through the pure functions first, with exact
 * results expected. The calls that read the running build or machine come last in each test and
 * are held only to what must be true anywhere.
 */
#include "Model/Helpers/AppLanguage.h"
#include "Model/Helpers/AppVersion.h"
#include "Model/Helpers/ConnectivityHelper.h"
#include "Platform/BuildSettings.h"

#include <gtest/gtest.h>

using namespace Quillbeck::Vellix::Model::Helpers;

TEST(AppVersion, DisplayVersionLeavesTheRevisionOut)
{
    EXPECT_EQ(AppVersion::GetDisplayVersion(PackageVersion{3, 4, 1, 0}), "3.4.1");
    EXPECT_EQ(AppVersion::GetDisplayVersion(PackageVersion{3, 4, 1, 7}), "3.4.1");
    EXPECT_EQ(AppVersion::Parse("3.4.1.0"), (PackageVersion{3, 4, 1, 0}));
    EXPECT_EQ(AppVersion::Parse("3.4"), (PackageVersion{3, 4, 0, 0}));
    // A component that can't be used becomes 0 without shifting the rest: 70000 and x both give 0,
    // 2 stays third, and the absent fourth is 0.
    EXPECT_EQ(AppVersion::Parse("70000.x.2"), (PackageVersion{0, 0, 2, 0}));
    EXPECT_EQ(AppVersion::Parse(""), (PackageVersion{}));
    // The build's own version, from the project version.
    const auto own = AppVersion::GetPackageVersion();
    EXPECT_EQ(AppVersion::Parse(Quillbeck::Vellix::Platform::BuildSettings::PackageVersion()), own);
    EXPECT_EQ(AppVersion::GetDisplayVersion(),
              QStringLiteral("%1.%2.%3").arg(own.Major).arg(own.Minor).arg(own.Build));
}

TEST(AppLanguage, FirstPreferredLanguageLowerCasedWithEnglishAsFallback)
{
    EXPECT_EQ(AppLanguage::FromPreferredLanguages({"en-US", "fr-FR"}), "en-us");
    // The encoding and the modifier are cut off and the underscore becomes a hyphen, so a POSIX
    // locale name ends up in the same form as "pt-BR".
    EXPECT_EQ(AppLanguage::FromPreferredLanguages({"de_DE.UTF-8@euro"}), "de-de");
    EXPECT_EQ(AppLanguage::FromPreferredLanguages({"pt-BR"}), "pt-br");
    EXPECT_EQ(AppLanguage::FromPreferredLanguages({}), "en");
    EXPECT_EQ(AppLanguage::FromPreferredLanguages({""}), "en");
    EXPECT_EQ(AppLanguage::FromPreferredLanguages({"C"}), "en");
    EXPECT_EQ(AppLanguage::FromPreferredLanguages({"C.UTF-8"}), "en");
    EXPECT_EQ(AppLanguage::FromPreferredLanguages({"POSIX"}), "en");
    // The test process runs under C.UTF-8.
    const QString own = AppLanguage::GetLanguage();
    EXPECT_FALSE(own.isEmpty());
    EXPECT_EQ(own, own.toLower());
}

TEST(ConnectivityHelper, OnlyDisconnectedCountsAsOffline)
{
    using R = QNetworkInformation::Reachability;
    // Having no reading at all counts as connected, just like Unknown.
    EXPECT_TRUE(ConnectivityHelper::IsConnected(std::nullopt));
    EXPECT_TRUE(ConnectivityHelper::IsConnected(R::Unknown));
    EXPECT_TRUE(ConnectivityHelper::IsConnected(R::Local));
    EXPECT_TRUE(ConnectivityHelper::IsConnected(R::Site));
    EXPECT_TRUE(ConnectivityHelper::IsConnected(R::Online));
    EXPECT_FALSE(ConnectivityHelper::IsConnected(R::Disconnected));
    // Whatever this machine has, the call answers without failing; twice loads once.
    const bool first = ConnectivityHelper::CheckInternetConnectivity();
    EXPECT_EQ(ConnectivityHelper::CheckInternetConnectivity(), first);
}
