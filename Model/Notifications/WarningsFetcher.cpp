/*
 * Downloads the warning feed once, caches the entries that passed the showing rules and returns
 * those not yet recorded as displayed.
 */
#include "Model/Notifications/WarningsFetcher.h"

#include "Model/Notifications/FeedArray.h"
#include "Model/Notifications/FeedDownloader.h"

namespace Quillbeck::Vellix::Model::Notifications {

QList<Warning> WarningsFetcher::Parse(const QByteArray& body)
{
    return ParseFeed<Warning>(body);
}

void WarningsFetcher::ResetCache()
{
    _cachedWarnings.reset();
}

QCoro::Task<QList<Warning>> WarningsFetcher::GetWarnings()
{
    if (!_cachedWarnings) {
        const QByteArray body = co_await FeedDownloader::GetText(FeedDownloader::WebStorageUrl(FeedPath));
        QList<Warning> kept = Parse(body);
        // Reached only when download and parsing succeeded; after a failure the next call
        // downloads again.
        _cachedWarnings = std::move(kept);
    }
    co_return NotDisplayed(*_cachedWarnings);
}

} // namespace Quillbeck::Vellix::Model::Notifications
