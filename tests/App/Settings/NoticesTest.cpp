/*
 * Tests what a launch shows the user: a release note in a popup, or else one text notification as
 * a toast, and the warnings shown on reaching the library. StartupNotices runs AppCode's startup
 * job with a fake feed and an in-memory notifier, and once with the real feed read from a loopback
 * server. Warnings gives WarningDialog its entries through SetSource(). Both follow when an entry
 * counts as shown, since that decides whether a later launch offers it again. The popup, the
 * dialog, the notifier and the stored entries are shared by the process, so the fixtures reset
 * what they use.
 */
#include "SettingsFixtures.h"
#include "Model/Notifications/FeedFixtures.h"
#include "Model/Notifications/LoopbackHttpServer.h"

#include "AppCode.h"
#include "Common/ModelAppServices.h"
#include "Common/NotificationManager.h"
#include "Controls/ReleaseNotes.h"
#include "Common/FolderPickerNavigationData.h"
#include "Common/NavigationParameters.h"
#include "Controls/MainPage.h"
#include "Controls/WarningDialog.h"
#include "Model/Notifications/NotificationFetcher.h"
#include "Model/Notifications/ShownEntries.h"
#include "Platform/MemoryToastNotifier.h"

#include <gtest/gtest.h>

using namespace SettingsTest;
using Controls::ReleaseNotes;
using Controls::WarningDialog;
using Model::Notifications::ShownEntries;
using Model::Notifications::Warning;

namespace {

// A feed filled by hand. The tests set the two lists, and marked records the names of the entries
// that were reported as shown, in order.
class FeedServices : public Common::AppServices
{
public:
    QList<Common::PendingNotification> releaseNotes;
    QList<Common::PendingNotification> texts;
    bool fail = false;
    QStringList marked;

    // The second member is the callback run when the entry has been shown. It captures this, so an
    // entry must not be used after its services are gone.
    Common::PendingNotification Entry(const QString& name, QList<Common::NotificationContent> content)
    {
        return {content, [this, name] { marked << name; }};
    }
    QCoro::Task<QList<Common::PendingNotification>> GetReleaseNotes() override
    {
        // The co_return below makes this a coroutine, so the exception is kept in the task and
        // comes out where the task is awaited, not at the call. The text notifications do not look
        // at this flag.
        if (fail)
            throw std::runtime_error("feed unreachable");
        co_return releaseNotes;
    }
    QCoro::Task<QList<Common::PendingNotification>> GetTextNotifications() override { co_return texts; }
};

class StartupNotices : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The notifier is replaced before the job can show anything, so no toast reaches the
        // desktop.
        Common::NotificationManager::SetNotifier(toasts);
        services = std::make_shared<FeedServices>();
        code = std::make_unique<AppCode>(nullptr, services);
        // Without this the job would wait before a text notification and slow the tests down.
        code->TextNotificationDelayMs = 0;
    }
    void TearDown() override
    {
        ReleaseNotes::Instance()->Cancel();
        Common::NotificationManager::SetNotifier(nullptr);
        // The handler may hold a reference to a local list of the test that set it, so it must not
        // outlive that test.
        Common::NotificationManager::SetActivationHandler({});
    }

    std::shared_ptr<Platform::MemoryToastNotifier> toasts = std::make_shared<Platform::MemoryToastNotifier>();
    std::shared_ptr<FeedServices> services;
    std::unique_ptr<AppCode> code;
};

TEST_F(StartupNotices, TheFirstReleaseNoteOnlyAndNoToast)
{
    services->releaseNotes = {services->Entry("A", {{"New", "page 1", {}, {}}, {{}, "page 2", {}, {}}}),
                              services->Entry("B", {{{}, "other", {}, {}}})};
    // A text notification is waiting too, which shows that a release note takes its place in this
    // launch.
    services->texts = {services->Entry("T", {{{}, "toast", {}, {}}})};
    VellixTest::Await(code->StartupNoticesJob());

    auto* notes = ReleaseNotes::Instance();
    EXPECT_TRUE(notes->IsOpen());
    // Two is the number of pages in note A; note B is left for another launch.
    EXPECT_EQ(notes->Count(), 2);
    EXPECT_EQ(services->marked, QStringList{"A"}) << "marked once the popup is open";
    EXPECT_TRUE(toasts->Shown.isEmpty());

    // Space or Next moves on; on the last page it closes.
    EXPECT_FALSE(notes->IsLastPage());
    // From page 0 the button goes to page 1, the last one, and the second click closes the popup.
    notes->NextButton_Click();
    EXPECT_EQ(notes->SelectedIndex(), 1);
    EXPECT_TRUE(notes->IsOpen());
    notes->NextButton_Click();
    EXPECT_FALSE(notes->IsOpen());
}

TEST_F(StartupNotices, OtherwiseOneTextNotificationAsAToast)
{
    // The link holds an "&" and a "=", so the checks below would notice if it were cut or escaped
    // on its way into the launch argument.
    services->texts = {services->Entry("T1", {{{}, "Try the new reader", {}, "https://example.org/news?a=1&b=2"}}),
                       services->Entry("T2", {{{}, "later", {}, {}}})};
    VellixTest::Await(code->StartupNoticesJob());
    ASSERT_EQ(toasts->Shown.size(), 1);
    const Platform::ToastContent toast = toasts->Shown[0];
    EXPECT_EQ(toast.Text, "Try the new reader");
    EXPECT_EQ(toast.ToastDuration, Platform::ToastContent::Duration::Long);
    EXPECT_TRUE(toast.ImageUri.isEmpty());
    EXPECT_EQ(toast.LaunchArgument, "openUrl:https://example.org/news?a=1&b=2");
    // T2 is neither shown nor marked, so it stays available.
    EXPECT_EQ(services->marked, QStringList{"T1"});
    EXPECT_FALSE(ReleaseNotes::Instance()->IsOpen());

    // A click on the toast comes back as a launch with its argument.
    QStringList launched;
    Common::NotificationManager::SetActivationHandler([&launched](const QString& a) { launched << a; });
    // Activates the first toast in the list; the argument must come back exactly as it was stored.
    toasts->Activate(0);
    EXPECT_EQ(launched, QStringList{"openUrl:https://example.org/news?a=1&b=2"});
}

TEST_F(StartupNotices, AToastWithoutLinkHasNoLaunchArgumentAndAPictureIsKept)
{
    // Calls the builder directly, with a picture and an empty link: the first is passed through,
    // and the second gives no "openUrl:" prefix either.
    const auto toast = Common::NotificationManager::BuildToast("t", Common::NotificationDuration::Short,
                                                               QUrl("file:///tmp/banner.png"), QUrl());
    EXPECT_TRUE(toast.LaunchArgument.isEmpty());
    EXPECT_EQ(toast.ImageUri, QUrl("file:///tmp/banner.png"));
    EXPECT_EQ(toast.ToastDuration, Platform::ToastContent::Duration::Short);
}

TEST_F(StartupNotices, WithoutANotificationServiceNothingIsMarkedShown)
{
    toasts->Available = false;
    services->texts = {services->Entry("T1", {{{}, "hello", {}, {}}})};
    VellixTest::Await(code->StartupNoticesJob());
    // An entry that could not be shown stays unmarked, so a later launch can try it again.
    EXPECT_TRUE(services->marked.isEmpty());
}

TEST_F(StartupNotices, AFailingFeedEndsTheJobSilently)
{
    services->fail = true;
    EXPECT_NO_THROW(VellixTest::Await(code->StartupNoticesJob()));
    EXPECT_FALSE(ReleaseNotes::Instance()->IsOpen());
    EXPECT_TRUE(toasts->Shown.isEmpty());
}

TEST_F(StartupNotices, TheRealFeedMarksTheReleaseNoteShownForTheNextLaunch)
{
    VellixTest::LoopbackHttpServer server;
    qputenv("VELLIX_WEB_STORAGE_HOST", server.Host().toUtf8());
    // An earlier test may have left a fetched feed or shown entries behind; either would change
    // which note comes up.
    Model::Notifications::NotificationFetcher::ResetCache();
    ShownEntries::Clear(ShownEntries::NotificationsKey);
    const QUuid first = QUuid::createUuid(), second = QUuid::createUuid();
    server.Set(Model::Notifications::NotificationFetcher::FeedPath,
               VellixTest::Feed({VellixTest::NotificationEntry(first, true, {VellixTest::Item("one", "Title")}),
                                 VellixTest::NotificationEntry(second, true, {VellixTest::Item("two")})}));
    auto real = std::make_shared<Common::ModelAppServices>();
    AppCode launch(nullptr, real);
    VellixTest::Await(launch.StartupNoticesJob());
    ASSERT_TRUE(ReleaseNotes::Instance()->IsOpen());
    EXPECT_EQ(ReleaseNotes::Instance()->Items().at(0).toMap().value("title").toString(), "Title");
    // The mark is written while the popup is still open, so closing it is not what counts. The
    // second entry must stay unmarked for the next launch.
    EXPECT_TRUE(ShownEntries::Contains(ShownEntries::NotificationsKey, first));
    EXPECT_FALSE(ShownEntries::Contains(ShownEntries::NotificationsKey, second));
    ReleaseNotes::Instance()->Cancel();

    // The next launch (a new process: the cache is gone) shows the second one.
    Model::Notifications::NotificationFetcher::ResetCache();
    // The same AppCode stands in for the new process. The stored marks survive the cache reset, so
    // the first entry is skipped and "two" comes up.
    VellixTest::Await(launch.StartupNoticesJob());
    EXPECT_EQ(ReleaseNotes::Instance()->Items().at(0).toMap().value("text").toString(), "two");
    qunsetenv("VELLIX_WEB_STORAGE_HOST");
}

// Warnings are supplied by the test, through SetSource() or directly, and start with no stored
// marks.
class Warnings : public ::testing::Test
{
protected:
    void SetUp() override { ShownEntries::Clear(ShownEntries::WarningsKey); }
    void TearDown() override
    {
        WarningDialog::Instance()->Dismiss();
        // A source may capture locals of its test by reference, so it is removed before the next
        // one runs.
        WarningDialog::SetSource({});
    }
    // A fresh id for each warning, so marking one as shown cannot affect another.
    static Warning Make(const QString& html)
    {
        return Warning::CreateFromJson(VellixTest::WarningEntry(QUuid::createUuid(), html), "en");
    }
};

TEST_F(Warnings, TheBodyIsJoinedAsTextNeverUsedAsAFormat)
{
    // The text has "%1", "{0}" and "{{", which a formatting call could replace or take as its own
    // placeholders. It must come through unchanged, and exactly once.
    const QString html = QStringLiteral("<p>Use 100%1 of {0} and %2 {{</p><script>alert(1)</script>");
    const QString document = WarningDialog::BuildDocument(html);
    EXPECT_TRUE(document.contains(html));
    EXPECT_TRUE(document.startsWith("<html>"));
    EXPECT_TRUE(document.endsWith("</body></html>"));
    EXPECT_EQ(document.count(html), 1);
}

TEST_F(Warnings, OnlyTheConfirmButtonMarksAWarningShown)
{
    LaunchRecorder launcher;
    const Warning first = Make("<p>One</p>");
    const Warning second = Make("<p>Two</p>");
    WarningDialog::SetSource([first, second]() -> QCoro::Task<QList<Warning>> { co_return QList<Warning>{first, second}; });
    auto* dialog = WarningDialog::Instance();
    // The source finishes without waiting, so the call runs on until the first dialog is up and
    // the check right after it needs no polling.
    auto sequence = WarningDialog::ShowPendingWarnings();
    ASSERT_TRUE(dialog->IsOpen());
    EXPECT_TRUE(dialog->HtmlMessage().contains("<p>One</p>"));
    EXPECT_EQ(dialog->ConfirmText(), "Understood");
    EXPECT_EQ(dialog->DialogTitle(), "Known problem");

    // Another visit while the sequence runs does not show the warnings twice.
    VellixTest::Await(WarningDialog::ShowPendingWarnings());

    dialog->ContactUs_Click();
    EXPECT_EQ(launcher.opened.size(), 1);
    EXPECT_TRUE(dialog->IsOpen()) << "contacting keeps the dialog";
    EXPECT_FALSE(first.Displayed());

    // Confirming marks the first warning and lets the sequence go on to the second, which may take
    // a turn of the event loop.
    dialog->OK_Click();
    ASSERT_TRUE(VellixTest::SpinUntil([dialog] { return dialog->HtmlMessage().contains("Two"); }));
    // Closing without the button ends the sequence too, but leaves the second warning unmarked.
    dialog->Dismiss();
    VellixTest::Await(std::move(sequence));
    EXPECT_FALSE(dialog->IsOpen());
    // The source hands out copies, yet the test's own object sees the mark: it belongs to the
    // entry and not to one copy.
    EXPECT_TRUE(first.Displayed());
    EXPECT_FALSE(second.Displayed());
}

TEST_F(Warnings, ArrivingOnTheLibraryShowsThePendingWarnings)
{
    const Warning warning = Make("<p>Shelf</p>");
    int fetches = 0;
    WarningDialog::SetSource([warning, &fetches]() -> QCoro::Task<QList<Warning>> {
        ++fetches;
        co_return QList<Warning>{warning};
    });
    Common::AppServices services;
    Controls::Frame frame;
    Controls::MainPage page(&frame, true, &services);
    // Settings comes first to show that arriving on another page does not open the dialog.
    frame.Navigate(Common::PageNames::Settings);
    EXPECT_FALSE(WarningDialog::Instance()->IsOpen());
    frame.Navigate(Common::PageNames::Shelf);
    ASSERT_TRUE(VellixTest::SpinUntil([] { return WarningDialog::Instance()->IsOpen(); }));
    // A second arrival, this time with a shelf as parameter, while the dialog is up. The fetch
    // count stays at 1, so the source is not even asked again.
    frame.Navigate(Common::PageNames::Shelf, QVariant::fromValue(std::make_shared<Model::Shelf>()));
    EXPECT_EQ(fetches, 1) << "a visit while the dialog is up does not queue it again";
    WarningDialog::Instance()->OK_Click();
    EXPECT_TRUE(warning.Displayed());
}

TEST_F(Warnings, AFailingFeedEndsTheSequenceSilently)
{
    WarningDialog::SetSource([]() -> QCoro::Task<QList<Warning>> {
        throw std::runtime_error("offline");
        // Not reached, but it makes the lambda a coroutine. Without it the exception would leave
        // the call itself instead of being stored in the task.
        co_return QList<Warning>{};
    });
    EXPECT_NO_THROW(VellixTest::Await(WarningDialog::ShowPendingWarnings()));
    EXPECT_FALSE(WarningDialog::Instance()->IsOpen());
}

} // namespace
