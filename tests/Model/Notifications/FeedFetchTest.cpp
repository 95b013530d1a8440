/*
 * Runs the notification and warning fetchers against a local HTTP server. A test sets the body for
 * a feed path, awaits a fetcher and looks at the entries returned; the server's request count
 * reveals whether an answer came from the cache. The caches and the shown ids outlive a test, so
 * they are reset before the fetchers are pointed at the server through an environment variable.
 */
#include "FeedFixtures.h"
#include "LoopbackHttpServer.h"
#include "common/TestSupport.h"

#include "Framework/Utils/Exceptions.h"
#include "Model/Notifications/FeedJson.h"
#include "Model/Notifications/NotificationFetcher.h"
#include "Model/Notifications/ShownEntries.h"
#include "Model/Notifications/WarningsFetcher.h"

#include <gtest/gtest.h>

using namespace Quillbeck::Vellix::Model::Notifications;
using namespace VellixTest;

namespace {

class FeedFetch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        NotificationFetcher::ResetCache();
        WarningsFetcher::ResetCache();
        ShownEntries::Clear(ShownEntries::NotificationsKey);
        ShownEntries::Clear(ShownEntries::WarningsKey);
        qputenv("VELLIX_WEB_STORAGE_HOST", server.Host().toUtf8());
    }
    void TearDown() override { qunsetenv("VELLIX_WEB_STORAGE_HOST"); }

    // Built anew with each fixture, before SetUp asks for its address, so request counts start
    // from zero in each test.
    LoopbackHttpServer server;
    const QString notificationsPath = NotificationFetcher::FeedPath;
    const QString warningsPath = WarningsFetcher::FeedPath;
};

// Five entries go in. The two modal ones come back as release notes and one plain entry as a text
// notification; the ended one and the phone one are dropped. Both questions are answered from one
// download.
TEST_F(FeedFetch, SplitsReleaseNotesFromTextNotificationsAndDownloadsOnce)
{
    const QUuid note1 = QUuid::createUuid(), note2 = QUuid::createUuid(), text = QUuid::createUuid();
    QJsonObject ended = NotificationEntry(QUuid::createUuid(), false, {Item("old")});
    // The entry began about an hour ago, so moving its end to ten seconds ago closes its time
    // window.
    ended["endTime"] = double(QDateTime::currentSecsSinceEpoch() - 10);
    server.Set(notificationsPath,
               Feed({NotificationEntry(note1, true, {Item("page 1", "New"), Item("page 2")}), ended,
                     NotificationEntry(QUuid::createUuid(), false, {Item("phone only")}, ThisVersion(), "UWP-Phone"),
                     NotificationEntry(note2, true, {Item("second")}),
                     NotificationEntry(text, false, {Item("Try it", {}, "https://example.org/news")})}),
               // The status is not what decides: the body does.
               500);

    const QList<Notification> notes = Await(NotificationFetcher::GetReleaseNotes());
    ASSERT_EQ(notes.size(), 2);
    EXPECT_EQ(notes[0].Id, note1);
    EXPECT_EQ(notes[1].Id, note2);
    ASSERT_EQ(notes[0].Content->size(), 2);
    EXPECT_EQ(notes[0].Content->at(0).Title, "New");

    const QList<Notification> texts = Await(NotificationFetcher::GetTextNotifications());
    ASSERT_EQ(texts.size(), 1);
    EXPECT_EQ(texts[0].Content->at(0).TargetLink, QUrl("https://example.org/news"));
    EXPECT_EQ(server.Requests(notificationsPath), 1);

    // Marked shown: gone from the next answer of the same process, without a download.
    Notification shown = notes[0];
    // The mark is set on a copy, yet the next answer leaves the entry out: it is kept under the
    // entry's id, and the cached feed is filtered again on each call.
    shown.SetDisplayed(true);
    const QList<Notification> after = Await(NotificationFetcher::GetReleaseNotes());
    ASSERT_EQ(after.size(), 1);
    EXPECT_EQ(after[0].Id, note2);
    EXPECT_EQ(server.Requests(notificationsPath), 1);
}

TEST_F(FeedFetch, AFailedFetchCachesNothingAndTheNextCallTriesAgain)
{
    // Valid JSON, but the item has a title and no text, which makes the entry faulty.
    server.Set(notificationsPath, Feed({NotificationEntry(QUuid::createUuid(), false, {QJsonObject{{"title", "x"}}})}));
    EXPECT_THROW(Await(NotificationFetcher::GetTextNotifications()), FeedFormatException);
    EXPECT_EQ(server.Requests(notificationsPath), 1);

    server.Set(notificationsPath, "<html>maintenance</html>");
    EXPECT_THROW(Await(NotificationFetcher::GetTextNotifications()), FeedFormatException);
    EXPECT_EQ(server.Requests(notificationsPath), 2);

    server.Set(notificationsPath, Feed({NotificationEntry(QUuid::createUuid(), false, {Item("back")})}));
    EXPECT_EQ(Await(NotificationFetcher::GetTextNotifications()).size(), 1);
    EXPECT_EQ(Await(NotificationFetcher::GetTextNotifications()).size(), 1);
    // Two failures cost one download each, and the first success costs the third; the call after
    // it is served from the cache.
    EXPECT_EQ(server.Requests(notificationsPath), 3);
}

TEST_F(FeedFetch, AnUnreachableHostFailsWithoutCaching)
{
    // The variable is changed while the process runs and applies to the next fetch. No connection
    // gives IOException, whereas a bad body gives FeedFormatException.
    qputenv("VELLIX_WEB_STORAGE_HOST", LoopbackHttpServer::UnreachableHost().toUtf8());
    EXPECT_THROW(Await(NotificationFetcher::GetReleaseNotes()), Quillbeck::Framework::Utils::IOException);
    EXPECT_THROW(Await(WarningsFetcher::GetWarnings()), Quillbeck::Framework::Utils::IOException);

    qputenv("VELLIX_WEB_STORAGE_HOST", server.Host().toUtf8());
    // An empty feed is a valid answer and yields an empty list. The single request counted below
    // shows that the earlier failure was not remembered as a result.
    server.Set(warningsPath, Feed({}));
    EXPECT_TRUE(Await(WarningsFetcher::GetWarnings()).isEmpty());
    EXPECT_EQ(server.Requests(warningsPath), 1);
}

TEST_F(FeedFetch, WarningsStayUntilConfirmedAndKeepFeedOrder)
{
    const QUuid first = QUuid::createUuid(), second = QUuid::createUuid();
    // The middle entry is meant for version 0.0.1 and drops out. The last one uses wildcards for
    // both version and platform, so two remain, in feed order.
    server.Set(warningsPath, Feed({WarningEntry(first, "<p>One</p>"),
                                   WarningEntry(QUuid::createUuid(), "<p>Old</p>", "0.0.1"),
                                   WarningEntry(second, "<p>Two</p>", "*", "*")}));
    QList<Warning> warnings = Await(WarningsFetcher::GetWarnings());
    ASSERT_EQ(warnings.size(), 2);
    EXPECT_EQ(warnings[0].Id, first);
    EXPECT_EQ(warnings[0].Content->Html, "<p>One</p>");
    EXPECT_EQ(warnings[0].Content->ButtonText, "Understood");
    EXPECT_EQ(warnings[1].Id, second);

    // Confirming the first warning takes it out of the next answer, again without a second
    // download.
    warnings[0].SetDisplayed(true);
    warnings = Await(WarningsFetcher::GetWarnings());
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_EQ(warnings[0].Id, second);
    EXPECT_EQ(server.Requests(warningsPath), 1);
}

} // namespace
