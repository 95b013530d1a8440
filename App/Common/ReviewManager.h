#pragma once
#include <QDateTime>
#include <QString>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

namespace Quillbeck::Vellix::Model {
class Settings;
}
namespace Quillbeck::Vellix::App::Mvvm {
class SettingsSaver;
}

namespace Quillbeck::Vellix::App::Common {

class DialogService;

// Asks a regular user now and then to review the application: after enough launches and
// books read, never twice within 30 days, never within 10 days of a crash, never after a
// review or a refusal, and only while online. The dialog rates (the store's review page),
// sends feedback (a mail to the maker) or postpones / refuses further reminders.
class ReviewManager
{
public:
    using LastReadDates = std::function<std::vector<std::optional<QDateTime>>()>;

    // Over the settings, the library's books and the desktop's network state.
    static ReviewManager& Instance();

    ReviewManager(Mvvm::SettingsSaver& settings, DialogService* dialogs, LastReadDates lastReadDates,
                  std::function<bool()> isOnline, std::function<QDateTime()> now = {});

    // Shows the dialog when it is due, or always with forceReview. The reminder counts as
    // done (and is saved) before the dialog opens.
    QCoro::Task<void> RemindReviewIfNecessary(bool forceReview);
    // Opens the store's review page and records the review, whether the page opened or not.
    QCoro::Task<void> LaunchReview();

    // The rule, on the given state.
    static bool MustRemindReview(const Model::Settings& settings, const std::vector<std::optional<QDateTime>>& lastRead,
                                 const QDateTime& now);
    // "mailto:<address>?subject=[Vellix][Feedback]&body=<body>", subject and body
    // percent-encoded so that no character of theirs changes the address.
    static QUrl FeedbackUrl(const QString& address, const QString& productName, const QString& body);

private:
    bool MustRemindReview() const;
    void SendAppFeedback();

    Mvvm::SettingsSaver& _settings;
    DialogService* _dialogs;
    LastReadDates _lastReadDates;
    std::function<bool()> _isOnline;
    std::function<QDateTime()> _now;
};

} // namespace Quillbeck::Vellix::App::Common
