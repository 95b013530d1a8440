#include "Common/NotificationManager.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcNotices, "vellix.notices")

namespace Quillbeck::Vellix::App::Common {

namespace {
int g_displayed = 0;
int g_opened = 0;
} // namespace

void NotificationManager::DisplayNotification(const QString& text, NotificationDuration, const QString&,
                                              const QString&)
{
    ++g_displayed;
    qCInfo(lcNotices) << "Notification:" << text;
}

int NotificationManager::DisplayedCount()
{
    return g_displayed;
}

QCoro::Task<void> ReleaseNotes::ShowAsync(PendingNotification notification)
{
    ++g_opened;
    qCInfo(lcNotices) << "Release notes with" << notification.Content.size() << "items";
    co_return;
}

int ReleaseNotes::OpenedCount()
{
    return g_opened;
}

} // namespace Quillbeck::Vellix::App::Common
