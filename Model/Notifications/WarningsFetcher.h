#pragma once
#include "Model/Notifications/Warning.h"

#include <QByteArray>
#include <QList>
#include <qcoro/qcorotask.h>

#include <optional>

namespace Quillbeck::Vellix::Model::Notifications {

// The warning feed; fetched, filtered and cached as the notification feed is.
class WarningsFetcher
{
public:
    static inline const QString FeedPath = QStringLiteral("/vellix/notifications/warnings-prod.js");

    // The warnings not confirmed yet, in feed order.
    static QCoro::Task<QList<Warning>> GetWarnings();
    static QList<Warning> Parse(const QByteArray& body);
    static void ResetCache();

private:
    static inline std::optional<QList<Warning>> _cachedWarnings;
};

} // namespace Quillbeck::Vellix::Model::Notifications
