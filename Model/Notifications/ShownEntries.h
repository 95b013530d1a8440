#pragma once
#include <QString>
#include <QUuid>

namespace Quillbeck::Vellix::Model::Notifications {

// The identifiers of the feed entries this installation has shown, one local setting per
// feed: ";id;" per entry, appended, never trimmed. Main thread.
class ShownEntries
{
public:
    static inline const QString NotificationsKey = QStringLiteral("ShownNotifications");
    static inline const QString WarningsKey = QStringLiteral("ShownWarnings");

    static bool Contains(const QString& key, const QUuid& id);
    // Appends ";id;"; a failure to store is logged (the entry may then be shown again).
    static void Add(const QString& key, const QUuid& id);
    static QString Value(const QString& key);
    // For tests: forgets what was shown.
    static void Clear(const QString& key);

    // The standard 36-character form, lower case, without braces.
    static QString IdText(const QUuid& id);
};

} // namespace Quillbeck::Vellix::Model::Notifications
