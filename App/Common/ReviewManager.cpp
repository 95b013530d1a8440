/*
 * Decides when to ask for a review, shows the dialog and carries out the answer.
 * RemindReviewIfNecessary checks the network and the rule in MustRemindReview, saves the reminder,
 * then awaits the choice and acts on it. The settings record links one run to the next: the launch
 * count, reminder time and answers written here are what the rule reads later.
 */
#include "Common/ReviewManager.h"

#include "Common/DialogService.h"
#include "Common/Strings.h"
#include "Common/UriLauncher.h"
#include "Model/Helpers/ConnectivityHelper.h"
#include "Model/Library.h"
#include "Model/Settings.h"
#include "Mvvm/SettingsSaver.h"
#include "Platform/BuildSettings.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcReview, "vellix.review")

namespace Quillbeck::Vellix::App::Common {

namespace {
constexpr int kBooksNeeded = 20;         // more than this many books read
constexpr int kFirstLaunchesNeeded = 20; // more than this many launches
constexpr int kLaterLaunchesNeeded = 10;
constexpr int kDaysBetweenReminders = 30;
constexpr int kDaysAfterCrash = 10;
const QString kDialogClosed = QStringLiteral("closed");
} // namespace

ReviewManager& ReviewManager::Instance()
{
    static ReviewManager instance(
        Mvvm::SettingsSaver::Instance(), DialogService::Instance(),
        [] {
            // Each book adds one entry, empty if it was never read; the rule does the counting.
            std::vector<std::optional<QDateTime>> dates;
            for (const auto& book : Model::Library::Instance().GetAllBooks())
                dates.push_back(book->DateLastRead);
            return dates;
        },
        [] { return Model::Helpers::ConnectivityHelper::CheckInternetConnectivity(); });
    return instance;
}

ReviewManager::ReviewManager(Mvvm::SettingsSaver& settings, DialogService* dialogs, LastReadDates lastReadDates,
                             std::function<bool()> isOnline, std::function<QDateTime()> now)
    : _settings(settings), _dialogs(dialogs), _lastReadDates(std::move(lastReadDates)), _isOnline(std::move(isOnline)),
      _now(now ? std::move(now) : [] { return QDateTime::currentDateTime(); })
{
}

bool ReviewManager::MustRemindReview(const Model::Settings& settings,
                                     const std::vector<std::optional<QDateTime>>& lastRead, const QDateTime& now)
{
    if (settings.NeverAskForAppReview)
        return false;
    // After a crash at noon on day 1, reminders are held back until noon on day 11.
    if (settings.LastCrash && settings.LastCrash->addDays(kDaysAfterCrash) > now)
        return false;
    // The first reminder needs at least 21 launches and 21 books with a reading date, however old.
    if (!settings.AppIsReviewed && !settings.LastReviewReminder
        && settings.LaunchCountSinceLastReviewReminder > kFirstLaunchesNeeded) {
        const auto read = std::count_if(lastRead.begin(), lastRead.end(), [](const auto& d) { return d.has_value(); });
        return read > kBooksNeeded;
    }
    // Later reminders need at least 11 launches since the last one. A user never reminded who has
    // too few launches also ends here.
    if (settings.AppIsReviewed || !settings.LastReviewReminder
        || settings.LaunchCountSinceLastReviewReminder <= kLaterLaunchesNeeded)
        return false;
    const QDateTime reminder = *settings.LastReviewReminder;
    if (!(reminder.addDays(kDaysBetweenReminders) < now))
        return false;
    // Each book counts once, by its latest reading, so rereading an old book after the reminder
    // counts too. At least 21 are needed again.
    const auto readSince = std::count_if(lastRead.begin(), lastRead.end(),
                                         [&reminder](const auto& d) { return d.has_value() && *d > reminder; });
    return readSince > kBooksNeeded;
}

bool ReviewManager::MustRemindReview() const
{
    // Without a source of dates the list is empty, and the rule can never be met.
    return MustRemindReview(_settings.Record(), _lastReadDates ? _lastReadDates() : std::vector<std::optional<QDateTime>>(),
                            _now());
}

QCoro::Task<void> ReviewManager::RemindReviewIfNecessary(bool forceReview)
{
    // Forcing skips both the network check and the rule. A missing network function counts as
    // online.
    if (!forceReview) {
        if (_isOnline && !_isOnline())
            co_return;
        if (!MustRemindReview())
            co_return;
    }
    Model::Settings& settings = _settings.Record();
    // Saving before the dialog means that quitting while it is open does not bring it back at the
    // next launch. The zeroed count starts the wait for later reminders.
    settings.LastReviewReminder = _now();
    settings.LaunchCountSinceLastReviewReminder = 0;
    co_await _settings.SaveAsync();

    QList<DialogCommand> commands;
    commands.append({Strings::Get("Review_ReviewRate"), QStringLiteral("rate")});
    commands.append({Strings::Get("Review_SendFeedback"), QStringLiteral("feedback")});
    // Postponing is offered until it has been chosen once; from then on the same place offers to
    // refuse for good.
    if (settings.AskMeLaterForAppReview)
        commands.append({Strings::Get("Review_NeverAskAgain"), QStringLiteral("never")});
    else
        commands.append({Strings::Get("Review_MaybeLater"), QStringLiteral("later")});
    const QString chosen = co_await _dialogs->ShowAsync(Strings::Get("Review_PleaseRate"), QString(), commands,
                                                        kDialogClosed);
    // Closing the dialog matches none of these, so only the reminder saved above remains and the
    // later rule applies.
    if (chosen == QLatin1String("rate")) {
        co_await LaunchReview();
    } else if (chosen == QLatin1String("feedback")) {
        SendAppFeedback();
    } else if (chosen == QLatin1String("never")) {
        _settings.Record().NeverAskForAppReview = true;
        co_await _settings.SaveAsync();
    } else if (chosen == QLatin1String("later")) {
        _settings.Record().AskMeLaterForAppReview = true;
        co_await _settings.SaveAsync();
    }
}

QCoro::Task<void> ReviewManager::LaunchReview()
{
    const QUrl review(Platform::BuildSettings::Value("STORE_REVIEW_URL"));
    if (!UriLauncher::Launch(review))
        qCInfo(lcReview) << "The review page did not open";
    Model::Settings& settings = _settings.Record();
    settings.LastReviewDate = _now();
    // This flag fails both branches of the rule, so only a forced call shows the dialog again.
    settings.AppIsReviewed = true;
    co_await _settings.SaveAsync();
}

QUrl ReviewManager::FeedbackUrl(const QString& address, const QString& productName, const QString& body)
{
    QString recipient = address.trimmed();
    // The configured address may already carry the scheme in any letter case; its 7 characters are
    // cut so that it does not appear twice.
    if (recipient.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive))
        recipient = recipient.mid(7);
    const QByteArray subject = QStringLiteral("[%1][Feedback]").arg(productName).toUtf8();
    // Encoding keeps text from opening a new field: "a&b" in the body becomes "a%26b". The "@" is
    // exempt so the address stays in its usual form.
    QByteArray encoded = "mailto:" + QUrl::toPercentEncoding(recipient, "@") + "?subject="
        + QUrl::toPercentEncoding(QString::fromUtf8(subject)) + "&body=" + QUrl::toPercentEncoding(body);
    // The text is already encoded, so it is parsed as such and its percent signs are not escaped a
    // second time.
    return QUrl::fromEncoded(encoded, QUrl::StrictMode);
}

void ReviewManager::SendAppFeedback()
{
    const QUrl mail = FeedbackUrl(Platform::BuildSettings::Value("FEEDBACK_ADDRESS"), QStringLiteral("Vellix"),
                                  Strings::Get("Sharing_VellixFeedback"));
    if (!UriLauncher::Launch(mail))
        qCInfo(lcReview) << "No mail program took the feedback address";
}

} // namespace Quillbeck::Vellix::App::Common
