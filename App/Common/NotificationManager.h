#pragma once
#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include "Common/AppServices.h"

namespace Quillbeck::Vellix::App::Common {

enum class NotificationDuration { Short, Long };

// Desktop notifications. Until the toast service is in place a notification is only logged.
class NotificationManager
{
public:
    static void DisplayNotification(const QString& text, NotificationDuration duration, const QString& imageUri,
                                    const QString& linkUri);
    static int DisplayedCount();
};

// The release-notes popup. Until its page exists, showing one only records that it opened.
class ReleaseNotes
{
public:
    // Completes once the popup is open (not when it closes).
    static QCoro::Task<void> ShowAsync(PendingNotification notification);
    static int OpenedCount();
};

} // namespace Quillbeck::Vellix::App::Common
