/*
 * Downloads the notification feed on first use, keeps the filtered entries in a static cache and
 * serves them split by IsModal. Platform, version and display time are judged once, when the body
 * is parsed; whether an entry was shown is checked again on each call, so marking one as displayed
 * removes it from the next result without a download.
 */
#include "Model/Notifications/NotificationFetcher.h"

#include "Model/Notifications/FeedArray.h"
#include "Model/Notifications/FeedDownloader.h"

namespace Quillbeck::Vellix::Model::Notifications {

QList<Notification> NotificationFetcher::Parse(const QByteArray& body)
{
    return ParseFeed<Notification>(body);
}

void NotificationFetcher::ResetCache()
{
    _cachedNotifications.reset();
}

QCoro::Task<QList<Notification>> NotificationFetcher::GetNotifications()
{
    if (!_cachedNotifications) {
        const QByteArray body = co_await FeedDownloader::GetText(FeedDownloader::WebStorageUrl(FeedPath));
        // Parsed into a local first, so an exception leaves the cache unset.
        QList<Notification> kept = Parse(body);
        // Another first call may have finished meanwhile; both hold the same entries.
        _cachedNotifications = std::move(kept);
    }
    // Nothing suspends between filling the cache and this read, so the optional holds a value
    // here.
    co_return NotDisplayed(*_cachedNotifications);
}

QCoro::Task<QList<Notification>> NotificationFetcher::GetReleaseNotes()
{
    const QList<Notification> pending = co_await GetNotifications();
    QList<Notification> result;
    for (const Notification& n : pending)
        if (n.IsModal)
            result.append(n);
    co_return result;
}

QCoro::Task<QList<Notification>> NotificationFetcher::GetTextNotifications()
{
    const QList<Notification> pending = co_await GetNotifications();
    QList<Notification> result;
    for (const Notification& n : pending)
        if (!n.IsModal)
            result.append(n);
    co_return result;
}

} // namespace Quillbeck::Vellix::Model::Notifications
