/*
 * Tests when the application asks for a store review and what each answer records. The ReviewRule
 * tests call the static rule directly with a settings record, a list of book dates and a time, so
 * they need no dialog. The ReviewPrompt tests run the whole reminder against a fake settings
 * record, the shared dialog service and a recording launcher. There the manager gets books, online
 * state and time through callbacks, so a test can change them between two calls on the same
 * manager.
 */
#include "SettingsFixtures.h"

#include "Common/ReviewManager.h"
#include "Platform/BuildSettings.h"

#include <QUrlQuery>
#include <gtest/gtest.h>

using namespace SettingsTest;
using Common::ReviewManager;

namespace {

using Dates = std::vector<std::optional<QDateTime>>;

// The read books come first and share one date; resize then appends empty optionals, which stand
// for unread books. ReadBooks(20, past, 5) gives 25 entries but only 20 dates, so a rule that
// counted entries instead of dates would wrongly pass the limit of twenty.
Dates ReadBooks(int read, const QDateTime& when, int unread = 0)
{
    Dates dates(size_t(read), when);
    dates.resize(size_t(read + unread));
    return dates;
}

// Both limits are strict and must hold together. 20 launches fail and 21 pass with 50 books; 20
// books fail and 21 pass with 30 launches. The five unread books added to each case must not tip
// the count.
TEST(ReviewRule, FirstReminderNeedsMoreThanTwentyLaunchesAndBooks)
{
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime past = now.addDays(-100);
    struct Case
    {
        int launches;
        int books;
        bool remind;
    };
    for (const Case& c : {Case{20, 50, false}, Case{21, 50, true}, Case{30, 20, false}, Case{30, 21, true},
                          Case{21, 21, true}, Case{0, 100, false}}) {
        Model::Settings s;
        s.LaunchCountSinceLastReviewReminder = c.launches;
        EXPECT_EQ(ReviewManager::MustRemindReview(s, ReadBooks(c.books, past, 5), now), c.remind)
            << c.launches << " launches, " << c.books << " books";
    }
}

// Once "later" was chosen, three strict limits apply: more than 30 days, more than 10 launches and
// more than 20 books read since the reminder. Each failing case breaks one limit only, for example
// 31 days and 11 launches with 20 books.
TEST(ReviewRule, LaterRemindersNeedThirtyDaysElevenLaunchesAndBooksReadSince)
{
    const QDateTime now = QDateTime::currentDateTime();
    struct Case
    {
        int daysSinceReminder;
        int launches;
        int booksSince;
        bool remind;
    };
    for (const Case& c : {Case{29, 11, 21, false}, Case{30, 11, 21, false}, Case{31, 11, 21, true},
                          Case{31, 10, 21, false}, Case{31, 11, 20, false}, Case{45, 40, 21, true}}) {
        Model::Settings s;
        s.AskMeLaterForAppReview = true;
        const QDateTime reminder = now.addDays(-c.daysSinceReminder);
        s.LastReviewReminder = reminder;
        s.LaunchCountSinceLastReviewReminder = c.launches;
        // Books read one minute after the reminder count as read since.
        Dates dates = ReadBooks(c.booksSince, reminder.addSecs(60));
        // These thirty are dated a day before the reminder and must be ignored. In the case with
        // 20 books since, the list holds 50 dates, yet no reminder is expected.
        const Dates before = ReadBooks(30, reminder.addDays(-1));
        dates.insert(dates.end(), before.begin(), before.end());
        EXPECT_EQ(ReviewManager::MustRemindReview(s, dates, now), c.remind)
            << c.daysSinceReminder << " days, " << c.launches << " launches, " << c.booksSince << " books";
    }
}

// Each variant copies a record that is due and changes a single field, so the result can only come
// from that field. A crash 5 days ago blocks the reminder and one 11 days ago no longer does; the
// exact limit between them is not pinned here.
TEST(ReviewRule, NeverAfterAReviewARefusalOrARecentCrash)
{
    const QDateTime now = QDateTime::currentDateTime();
    const Dates plenty = ReadBooks(50, now.addDays(-1));
    Model::Settings due;
    due.LaunchCountSinceLastReviewReminder = 40;
    // Without this check the refusals below could pass merely because the base record was not due.
    ASSERT_TRUE(ReviewManager::MustRemindReview(due, plenty, now));

    Model::Settings reviewed = due;
    reviewed.AppIsReviewed = true;
    EXPECT_FALSE(ReviewManager::MustRemindReview(reviewed, plenty, now));
    Model::Settings refused = due;
    refused.NeverAskForAppReview = true;
    EXPECT_FALSE(ReviewManager::MustRemindReview(refused, plenty, now));
    Model::Settings crashed = due;
    crashed.LastCrash = now.addDays(-5);
    EXPECT_FALSE(ReviewManager::MustRemindReview(crashed, plenty, now));
    crashed.LastCrash = now.addDays(-11);
    EXPECT_TRUE(ReviewManager::MustRemindReview(crashed, plenty, now));
}

// The starting values make a first reminder due: 21 launches and 25 read books, both just over or
// above twenty, while online.
class ReviewPrompt : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Common::Strings::LoadTranslations();
        services.record->LaunchCountSinceLastReviewReminder = 21;
    }
    // The dialog service is shared by the whole process, so a dialog left open would leak into the
    // next test.
    void TearDown() override { CloseAllDialogs(); }

    // The callbacks capture the fixture and read its fields when called, so later changes to
    // books, online or clock reach a manager that already exists. Book dates follow the clock, two
    // days behind it.
    ReviewManager Make()
    {
        return ReviewManager(
            *services.saver, Common::DialogService::Instance(),
            [this] { return ReadBooks(books, clock.addDays(-2)); }, [this] { return online; },
            [this] { return clock; });
    }
    // Keeps the order of the commands, so comparing the list also checks the order of the buttons.
    QStringList CommandIds() const
    {
        QStringList ids;
        for (const QVariant& c : Common::DialogService::Instance()->Commands())
            ids << c.toMap().value("id").toString();
        return ids;
    }

    FakeSettingsServices services;
    LaunchRecorder launcher;
    int books = 25;
    bool online = true;
    // Read once and then moved only by the tests, which allows exact comparison with the recorded
    // dates.
    QDateTime clock = QDateTime::currentDateTime();
};

// The launch count stays at 21 and nothing is saved, so the reminder remains due for a later call.
TEST_F(ReviewPrompt, OfflineShowsNothingAndKeepsCounting)
{
    online = false;
    ReviewManager manager = Make();
    VellixTest::Await(manager.RemindReviewIfNecessary(false));
    EXPECT_FALSE(Common::DialogService::Instance()->IsOpen());
    EXPECT_EQ(services.record->LaunchCountSinceLastReviewReminder, 21);
    EXPECT_TRUE(services.saved.empty());
}

TEST_F(ReviewPrompt, MaybeLaterThenNeverAskAgain)
{
    ReviewManager manager = Make();
    // The task is held rather than awaited, because it finishes only after the dialog has been
    // answered below.
    auto first = manager.RemindReviewIfNecessary(false);
    auto* dialogs = Common::DialogService::Instance();
    ASSERT_TRUE(VellixTest::SpinUntil([dialogs] { return dialogs->IsOpen(); }));
    // The reminder is recorded before the user answers.
    ASSERT_EQ(services.saved.size(), 1u);
    EXPECT_EQ(services.saved[0].LaunchCountSinceLastReviewReminder, 0);
    EXPECT_EQ(services.saved[0].LastReviewReminder, clock);
    EXPECT_EQ(dialogs->Content(), Common::Strings::Get("Review_PleaseRate"));
    EXPECT_TRUE(dialogs->Title().isEmpty());
    EXPECT_EQ(CommandIds(), QStringList({"rate", "feedback", "later"}));
    dialogs->Choose("later");
    VellixTest::Await(std::move(first));
    EXPECT_TRUE(services.record->AskMeLaterForAppReview);

    // 29 days later nothing; 31 days later with 11 launches and 21 books since: the refusal.
    services.record->LaunchCountSinceLastReviewReminder = 11;
    // The books are dated two days before the moved clock, so all 21 fall after the first
    // reminder. At 29 days only the day limit is unmet.
    books = 21;
    clock = clock.addDays(29);
    VellixTest::Await(manager.RemindReviewIfNecessary(false));
    EXPECT_FALSE(dialogs->IsOpen());
    // 29 + 2 makes 31 days since the first reminder, just past the limit of 30.
    clock = clock.addDays(2);
    auto second = manager.RemindReviewIfNecessary(false);
    ASSERT_TRUE(VellixTest::SpinUntil([dialogs] { return dialogs->IsOpen(); }));
    EXPECT_EQ(CommandIds(), QStringList({"rate", "feedback", "never"}));
    dialogs->Choose("never");
    VellixTest::Await(std::move(second));
    EXPECT_TRUE(services.record->NeverAskForAppReview);
}

// The launcher reports failure, yet the review flag and its date are still recorded, so a broken
// store page does not bring the question back.
TEST_F(ReviewPrompt, RatingRecordsTheReviewEvenWhenTheStorePageFails)
{
    launcher.succeed = false;
    ReviewManager manager = Make();
    auto reminder = manager.RemindReviewIfNecessary(false);
    ASSERT_TRUE(Answer("rate"));
    VellixTest::Await(std::move(reminder));
    ASSERT_EQ(launcher.opened.size(), 1);
    EXPECT_EQ(launcher.opened[0], QUrl(Platform::BuildSettings::Value("STORE_REVIEW_URL")));
    EXPECT_TRUE(services.record->AppIsReviewed);
    EXPECT_EQ(services.record->LastReviewDate, clock);

    // 500 launches and 400 days are far beyond the limits, which leaves the recorded review as the
    // reason for silence.
    services.record->LaunchCountSinceLastReviewReminder = 500;
    clock = clock.addDays(400);
    VellixTest::Await(manager.RemindReviewIfNecessary(false));
    EXPECT_FALSE(Common::DialogService::Instance()->IsOpen());
}

// Dismissing gives no answer, so neither flag is set. The single save is the one made before the
// dialog was answered.
TEST_F(ReviewPrompt, ClosingTheDialogChangesNothingMore)
{
    ReviewManager manager = Make();
    auto reminder = manager.RemindReviewIfNecessary(false);
    auto* dialogs = Common::DialogService::Instance();
    ASSERT_TRUE(VellixTest::SpinUntil([dialogs] { return dialogs->IsOpen(); }));
    dialogs->Dismiss();
    VellixTest::Await(std::move(reminder));
    EXPECT_FALSE(services.record->AskMeLaterForAppReview);
    EXPECT_FALSE(services.record->NeverAskForAppReview);
    EXPECT_EQ(services.saved.size(), 1u);
    EXPECT_TRUE(launcher.opened.isEmpty());
}

TEST_F(ReviewPrompt, FeedbackMailEncodesSubjectAndBody)
{
    // These characters have a meaning inside a URL: '&' separates fields, '#' starts a fragment
    // and '%' starts an escape. The line break, the spaces and the accented letter must survive as
    // well.
    const QString body = QStringLiteral("Tell us & more: 100% #1?\nLine two, café");
    const QUrl mail = ReviewManager::FeedbackUrl("mailto:support@vellix.invalid", "Vellix", body);
    ASSERT_TRUE(mail.isValid());
    EXPECT_EQ(mail.scheme(), "mailto");
    EXPECT_EQ(mail.path(), "support@vellix.invalid");
    const QUrlQuery query(mail);
    EXPECT_EQ(query.queryItemValue("subject", QUrl::FullyDecoded), "[Vellix][Feedback]");
    EXPECT_EQ(query.queryItemValue("body", QUrl::FullyDecoded), body);
    EXPECT_EQ(query.queryItems().size(), 2) << "the body's '&' does not start a new field";
    // The encoded bytes are checked too, since decoded fields alone would not show whether a raw
    // space or '#' remained in the address.
    const QByteArray encoded = mail.toEncoded();
    EXPECT_FALSE(encoded.contains(' '));
    EXPECT_FALSE(encoded.contains('#'));
    EXPECT_TRUE(encoded.contains("%26"));
    // An address without the mailto prefix gives the same path as one with it.
    EXPECT_EQ(ReviewManager::FeedbackUrl("support@vellix.invalid", "Vellix", "x").path(), "support@vellix.invalid");

    ReviewManager manager = Make();
    // From here the same address building is exercised through the dialog, from the answer to the
    // launcher.
    auto reminder = manager.RemindReviewIfNecessary(true);
    ASSERT_TRUE(Answer("feedback"));
    VellixTest::Await(std::move(reminder));
    ASSERT_EQ(launcher.opened.size(), 1);
    EXPECT_EQ(launcher.opened[0].scheme(), "mailto");
    EXPECT_EQ(QUrlQuery(launcher.opened[0]).queryItemValue("body", QUrl::FullyDecoded),
              Common::Strings::Get("Sharing_VellixFeedback"));
}

} // namespace
