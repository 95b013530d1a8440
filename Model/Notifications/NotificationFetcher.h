#pragma once
#include "Model/Notifications/Notification.h"

#include <QByteArray>
#include <QList>
#include <qcoro/qcorotask.h>

#include <optional>

namespace Quillbeck::Vellix::Model::Notifications {

// The notification feed, downloaded once per process from the build's web storage. Only
// the entries meant for this platform, version and moment are kept; each call returns
// those not shown yet, in feed order. A failed fetch (network, a feed that does not read)
// fails the call and leaves nothing cached, so the next call tries again. Main thread.
class NotificationFetcher
{
public:
    static inline const QString FeedPath = QStringLiteral("/vellix/notifications/notifications-prod.js");

    static QCoro::Task<QList<Notification>> GetReleaseNotes();
    static QCoro::Task<QList<Notification>> GetTextNotifications();

    // The entries of a feed body that pass the showing rules; FeedFormatException when the
    // body does not read.
    static QList<Notification> Parse(const QByteArray& body);

    // For tests: the next call downloads again.
    static void ResetCache();

private:
    static QCoro::Task<QList<Notification>> GetNotifications();
    static inline std::optional<QList<Notification>> _cachedNotifications;
};

} // namespace Quillbeck::Vellix::Model::Notifications
