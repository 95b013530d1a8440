/*
 * Checks the about tab's view model: its change log, fetched over HTTP, and its fixed texts and
 * links. The fixture points the site's host at a loopback server through an environment variable,
 * so a test sets a body, creates the view model and awaits GetChangelog(). The status moves from
 * Loading to Loaded or Failed, depending on whether a release could be read. The last test needs
 * no server and runs without the fixture.
 */
#include "SettingsFixtures.h"
#include "Model/Notifications/LoopbackHttpServer.h"

#include "Model/Helpers/AppVersion.h"
#include "Mvvm/AboutViewModel.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace SettingsTest;
using Mvvm::AboutViewModel;

namespace {

class ChangeLog : public ::testing::Test
{
protected:
    // googletest builds a new fixture for each test, so the host and the request count start
    // afresh. The variable must be set before the fetch reads it.
    void SetUp() override { qputenv("VELLIX_WEB_SITE_HOST", server.Host().toUtf8()); }
    void TearDown() override { qunsetenv("VELLIX_WEB_SITE_HOST"); }
    VellixTest::LoopbackHttpServer server;
};

TEST_F(ChangeLog, TwoReleasesInDocumentOrder)
{
    server.Set(AboutViewModel::ChangeLogPath,
               R"({"release":[{"version":"3.2","notes":"Faster shelves","date":"x"},{"version":"3.1","notes":"Sync"}]})");
    AboutViewModel vm;
    EXPECT_EQ(vm.ChangeLogStatus(), AboutViewModel::ChangeLogState::Loading);
    VellixTest::Await(vm.GetChangelog());
    ASSERT_EQ(vm.ChangeLog().size(), 2);
    // A release becomes a map with the version under "key" and the notes under "value"; the extra
    // "date" does no harm.
    EXPECT_EQ(vm.ChangeLog()[0].toMap().value("key").toString(), "3.2");
    EXPECT_EQ(vm.ChangeLog()[0].toMap().value("value").toString(), "Faster shelves");
    EXPECT_EQ(vm.ChangeLog()[1].toMap().value("key").toString(), "3.1");
    EXPECT_EQ(vm.ChangeLogStatus(), AboutViewModel::ChangeLogState::Loaded);
    EXPECT_EQ(server.Requests(AboutViewModel::ChangeLogPath), 1);
}

TEST_F(ChangeLog, MalformedDocumentsKeepTheReleasesBeforeTheFault)
{
    struct Case
    {
        const char* body;
        int releases;
    };
    // Reading stops at the first bad entry. In the three-release case "2" is kept, the numeric
    // version 3 ends the list, and the well-formed "1" after it is not taken, which gives 1. With
    // no release read the status is Failed.
    for (const Case& c : {Case{"not json", 0}, Case{"[1,2]", 0}, Case{R"({"releases":[]})", 0},
                          Case{R"({"release":{"version":"1"}})", 0},
                          Case{R"({"release":[{"version":"2","notes":"ok"},{"version":3,"notes":"bad"},{"version":"1","notes":"x"}]})", 1},
                          Case{R"({"release":[{"version":"2","notes":"ok"},7]})", 1}}) {
        server.Set(AboutViewModel::ChangeLogPath, c.body);
        AboutViewModel vm;
        VellixTest::Await(vm.GetChangelog());
        EXPECT_EQ(vm.ChangeLog().size(), c.releases) << c.body;
        EXPECT_EQ(vm.ChangeLogStatus(), c.releases > 0 ? AboutViewModel::ChangeLogState::Loaded
                                                       : AboutViewModel::ChangeLogState::Failed)
            << c.body;
    }
}

TEST_F(ChangeLog, AnUnreachableSiteLeavesTheRestOfTheTab)
{
    // Replaces the host that SetUp chose; TearDown removes the variable either way.
    qputenv("VELLIX_WEB_SITE_HOST", VellixTest::LoopbackHttpServer::UnreachableHost().toUtf8());
    AboutViewModel vm;
    VellixTest::Await(vm.GetChangelog());
    EXPECT_TRUE(vm.ChangeLog().isEmpty());
    EXPECT_EQ(vm.ChangeLogStatus(), AboutViewModel::ChangeLogState::Failed);
    EXPECT_EQ(vm.VellixLabel(), "Vellix");
    EXPECT_FALSE(vm.LibrariesList().isEmpty());
    EXPECT_FALSE(vm.SpecialThanksList().isEmpty());
    EXPECT_EQ(vm.ContactLinks().size(), 2);
}

TEST(About, VersionShowsThreeNumbersAndLinksHaveNoScheme)
{
    AboutViewModel vm;
    EXPECT_TRUE(QRegularExpression("^\\d+\\.\\d+\\.\\d+$").match(vm.VellixVersion()).hasMatch()) << vm.VellixVersion().toStdString();
    const auto v = Model::Helpers::AppVersion::GetPackageVersion();
    // Built from the package version's parts, so the label and the package cannot drift apart.
    EXPECT_EQ(vm.VellixVersion(), QStringLiteral("%1.%2.%3").arg(v.Major).arg(v.Minor).arg(v.Build));
    for (const QVariant& link : vm.ContactLinks()) {
        EXPECT_FALSE(link.toMap().value("label").toString().contains("://"));
        EXPECT_TRUE(link.toMap().value("url").toString().startsWith("http"));
    }
    EXPECT_TRUE(vm.TranslateUrl().endsWith("/vellix/helptranslate.html"));
}

} // namespace
