/*
 * Checks notification and warning records without a network: they are built from JSON, asked
 * whether they should show, and marked as shown. Platform, version, time window, language and
 * earlier display each have a say, so a test starts from an entry that passes and varies one of
 * them. ShouldShow can read the current state itself or take platform, version and time as
 * arguments. The phone flag, display scale and shown ids are shared by the process, so SetUp puts
 * them back.
 */
#include "FeedFixtures.h"

#include "Model/Helpers/DeviceManager.h"
#include "Model/Helpers/ImageHelper.h"
#include "Model/Notifications/FeedJson.h"
#include "Model/Notifications/Notification.h"
#include "Model/Notifications/NotificationFetcher.h"
#include "Model/Notifications/ShownEntries.h"
#include "Model/Notifications/Warning.h"
#include "Model/Notifications/WarningsFetcher.h"

#include <gtest/gtest.h>

using namespace Quillbeck::Vellix::Model;
using namespace Quillbeck::Vellix::Model::Notifications;
using namespace VellixTest;

namespace {

class NotificationRecords : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ShownEntries::Clear(ShownEntries::NotificationsKey);
        ShownEntries::Clear(ShownEntries::WarningsKey);
        Helpers::DeviceManager::SetIsPhone(false);
        Helpers::ImageHelper::SetResolutionScale(100);
    }
    // The flag is static, so a phone setting left by a test that stopped early would reach other
    // tests in the same process.
    void TearDown() override { Helpers::DeviceManager::SetIsPhone(false); }
};

TEST_F(NotificationRecords, PlatformRuleAnswersDesktopLinuxAsTheDesktopFamily)
{
    struct Case
    {
        const char* target;
        bool phone;
        bool shown;
    };
    // The match is exact and minds upper and lower case: "uwp-desktop" fails where "UWP-Desktop"
    // passes. "UWP-*" covers phone and desktop, and "Linux" matches nothing.
    const Case cases[] = {
        {"UWP-Phone", false, false}, {"UWP-Phone", true, true},   {"UWP-Desktop", false, true},
        {"UWP-Desktop", true, false}, {"UWP-*", false, true},     {"UWP-*", true, true},
        {"*", false, true},           {"uwp-desktop", false, false}, {"Linux", false, false},
    };
    for (const Case& c : cases) {
        // Set before the records are asked, because ShouldShow without arguments takes the
        // platform from it. Each row is tried on a notification and on a warning.
        Helpers::DeviceManager::SetIsPhone(c.phone);
        const QJsonObject entry = NotificationEntry(QUuid::createUuid(), false, {Item("hello")}, ThisVersion(), c.target);
        EXPECT_EQ(Notification::CreateFromJson(entry, "en").ShouldShow(), c.shown) << c.target << " phone " << c.phone;
        const QJsonObject warning = WarningEntry(QUuid::createUuid(), "<p>x</p>", ThisVersion(), c.target);
        EXPECT_EQ(Warning::CreateFromJson(warning, "en").ShouldShow(), c.shown) << c.target << " phone " << c.phone;
    }
    Helpers::DeviceManager::SetIsPhone(false);
    EXPECT_EQ(Notification::CurrentPlatform(), "UWP-Desktop");
}

TEST_F(NotificationRecords, VersionRuleComparesMajorMinorBuild)
{
    const Helpers::PackageVersion v142{1, 4, 2, 7};
    // Lies inside the window that NotificationEntry opens, so the version alone decides.
    const QDateTime now = QDateTime::currentDateTime();
    struct Case
    {
        const char* target;
        bool shown;
    };
    for (const Case& c : {Case{"1.4.2", true}, Case{"1.4", false}, Case{"1.4.2.7", false}, Case{"*", true},
                          Case{"1.4.3", false}, Case{"01.4.2", false}}) {
        const auto n = Notification::CreateFromJson(NotificationEntry(QUuid::createUuid(), false, {Item("t")}, c.target), "en");
        EXPECT_EQ(n.ShouldShow("UWP-Desktop", v142, now), c.shown) << c.target;
    }
}

TEST_F(NotificationRecords, LanguageFallsBackToEnglishOrDropsTheEntry)
{
    QJsonObject entry = NotificationEntry(QUuid::createUuid(), true, {});
    entry["content"] = QJsonObject{{"fr", QJsonArray{Item("Bonjour")}}, {"en", QJsonArray{Item("Hello")}}};
    // German is not in the entry, so the English text is taken; asking for French below gives the
    // French one.
    Notification german = Notification::CreateFromJson(entry, "de");
    ASSERT_TRUE(german.Content);
    EXPECT_EQ(german.Content->at(0).Text, "Hello");
    EXPECT_EQ(Notification::CreateFromJson(entry, "fr").Content->at(0).Text, "Bonjour");

    entry["content"] = QJsonObject{{"fr", QJsonArray{Item("Bonjour")}}};
    // With neither the wanted language nor English there is no error: the record is made without
    // content and is not shown.
    const Notification onlyFrench = Notification::CreateFromJson(entry, "de");
    EXPECT_FALSE(onlyFrench.Content);
    EXPECT_FALSE(onlyFrench.ShouldShow());

    QJsonObject warning = WarningEntry(QUuid::createUuid(), "<b>x</b>");
    // A warning with no content key at all can still be read; it just does not show.
    warning.remove("content");
    EXPECT_FALSE(Warning::CreateFromJson(warning, "en").ShouldShow());
}

TEST_F(NotificationRecords, TimeWindowIsExclusiveAndFractionsCount)
{
    // The stamp is in seconds and its fraction is kept: 1.5 becomes 1500 ms after the epoch.
    EXPECT_EQ(Notification::UnixTimeStampToDateTime(1.5).toUTC(), QDateTime::fromMSecsSinceEpoch(1500, Qt::UTC));
    EXPECT_EQ(Notification::UnixTimeStampToDateTime(0).timeSpec(), Qt::LocalTime);

    QJsonObject entry = NotificationEntry(QUuid::createUuid(), false, {Item("t")});
    const auto n = Notification::CreateFromJson(entry, "en");
    const Helpers::PackageVersion version = Helpers::AppVersion::GetPackageVersion();
    // One second after the start is inside. The start and end instants themselves are both
    // outside, so an entry is not shown at the exact moment either bound names.
    EXPECT_TRUE(n.ShouldShow("UWP-Desktop", version, n.StartDisplayTime.addSecs(1)));
    EXPECT_FALSE(n.ShouldShow("UWP-Desktop", version, n.StartDisplayTime));
    EXPECT_FALSE(n.ShouldShow("UWP-Desktop", version, n.EndDisplayTime));
    EXPECT_FALSE(n.ShouldShow("UWP-Desktop", version, n.EndDisplayTime.addSecs(1)));
}

TEST_F(NotificationRecords, ImageAddressGetsTheDisplayScaleQualifier)
{
    struct Case
    {
        int scale;
        const char* expected;
    };
    // The qualifier goes before the file extension. 140 and 180 keep their own value, while 125,
    // 100 and 0 end up as scale-100.
    for (const Case& c : {Case{140, "https://cdn.example.org/news/banner.scale-140.png"},
                          Case{180, "https://cdn.example.org/news/banner.scale-180.png"},
                          Case{125, "https://cdn.example.org/news/banner.scale-100.png"},
                          Case{100, "https://cdn.example.org/news/banner.scale-100.png"},
                          Case{0, "https://cdn.example.org/news/banner.scale-100.png"}}) {
        // Has to come before the record is created, since the finished address is stored in the
        // item then.
        Helpers::ImageHelper::SetResolutionScale(c.scale);
        const auto n = Notification::CreateFromJson(
            NotificationEntry(QUuid::createUuid(), true, {Item("t", {}, {}, "https://cdn.example.org/news/banner.png")}),
            "en");
        EXPECT_EQ(n.Content->at(0).ImageUri.toString(), QString::fromLatin1(c.expected)) << c.scale;
    }
    // An item without an image gets an empty address, with no qualifier added to it.
    const auto none = Notification::CreateFromJson(NotificationEntry(QUuid::createUuid(), true, {Item("t", {}, {}, {})}), "en");
    EXPECT_TRUE(none.Content->at(0).ImageUri.isEmpty());
}

TEST_F(NotificationRecords, AnyFaultyEntryFailsTheWholeFeed)
{
    const QJsonObject good = NotificationEntry(QUuid::createUuid(), false, {Item("fine")});
    // Both helpers change a copy, so the same good entry can stand in each body.
    auto with = [&](const QString& key, const QJsonValue& value) {
        QJsonObject e = good;
        e[key] = value;
        return e;
    };
    auto without = [&](const QString& key) {
        QJsonObject e = good;
        e.remove(key);
        return e;
    };
    // The first two bodies are wrong as a whole: no JSON, and an object in place of an array. The
    // others put one faulty entry after a good one, so an exception shows that the good entry does
    // not rescue the feed. Faults are missing keys, wrong types such as "true" as text, and
    // relative addresses.
    const QByteArray cases[] = {
        "this is not json",
        "{\"id\": 1}",
        Feed({good, 42}),
        Feed({good, without("id")}),
        Feed({good, with("id", "not-a-guid")}),
        Feed({good, with("modal", "true")}),
        Feed({good, without("startTime")}),
        Feed({good, with("endTime", "tomorrow")}),
        Feed({good, without("version")}),
        Feed({good, with("platform", 3)}),
        Feed({good, with("content", QJsonArray{})}),
        Feed({good, NotificationEntry(QUuid::createUuid(), false, {Item("a"), QJsonObject{{"title", "no text"}}})}),
        Feed({good, NotificationEntry(QUuid::createUuid(), false, {Item("a", {}, "/relative/page")})}),
        Feed({good, NotificationEntry(QUuid::createUuid(), false, {Item("a", {}, {}, "banner.png")})}),
    };
    for (const QByteArray& body : cases)
        EXPECT_THROW(NotificationFetcher::Parse(body), FeedFormatException) << body.toStdString();

    QJsonObject warning = WarningEntry(QUuid::createUuid(), "<p>x</p>");
    // toObject() returns copies, so the change has to be written back outwards: en into content,
    // then content into the warning.
    QJsonObject content = warning["content"].toObject();
    QJsonObject en = content["en"].toObject();
    en.remove("contactText");
    content["en"] = en;
    warning["content"] = content;
    EXPECT_THROW(WarningsFetcher::Parse(Feed({warning})), FeedFormatException);
    // The good entry alone passes, so the failures above come from what was put beside it.
    EXPECT_NO_THROW(NotificationFetcher::Parse(Feed({good})));
}

TEST_F(NotificationRecords, ShownIdsAreAppendedInTheStandardForm)
{
    const QUuid a = QUuid::fromString(QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}"));
    const QUuid b = QUuid::createUuid();
    QJsonObject entry = NotificationEntry(a, false, {Item("t")});
    // Given in capitals and without braces; the stored form checked below is in small letters.
    entry["id"] = QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF");
    Notification first = Notification::CreateFromJson(entry, "en");
    Notification second = Notification::CreateFromJson(NotificationEntry(b, false, {Item("t")}), "en");
    EXPECT_FALSE(first.Displayed());
    EXPECT_TRUE(first.ShouldShow());

    first.SetDisplayed(true);
    // An id is stored with a semicolon on each side. Appending a second one therefore leaves two
    // in a row between them, as the later check expects.
    EXPECT_EQ(ShownEntries::Value(ShownEntries::NotificationsKey), ";6f9619ff-8b86-d011-b42d-00c04fc964ff;");
    EXPECT_TRUE(first.Displayed());
    EXPECT_FALSE(first.ShouldShow());
    EXPECT_FALSE(second.Displayed());

    second.SetDisplayed(true);
    second.SetDisplayed(false); // never forgets
    EXPECT_EQ(ShownEntries::Value(ShownEntries::NotificationsKey),
              ";6f9619ff-8b86-d011-b42d-00c04fc964ff;;" + ShownEntries::IdText(b) + ";");
    EXPECT_TRUE(second.Displayed());

    // The two feeds keep apart.
    Warning warning = Warning::CreateFromJson(WarningEntry(a, "<p>x</p>"), "en");
    // The warning carries the same id as a notification already marked as shown, yet counts as
    // new, because the two kinds are stored under separate keys.
    EXPECT_FALSE(warning.Displayed());
    warning.SetDisplayed(true);
    EXPECT_TRUE(warning.Displayed());
}

} // namespace
