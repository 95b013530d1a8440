#pragma once
#include "Platform/IToastNotifier.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

namespace Quillbeck::Vellix::App::Common {

enum class NotificationDuration { Short, Long };

// Toasts of the desktop's notification centre. A toast with a link carries the launch
// argument "openUrl:<link>", which comes back through the activation handler when the
// user clicks it.
class NotificationManager
{
public:
    // True once the toast is handed to the desktop; false when there is no notification
    // service (it is logged, and the caller may try again at a later launch).
    static bool DisplayNotification(const QString& text, NotificationDuration duration, const QUrl& imageUri,
                                    const QUrl& linkUri);
    static Platform::ToastContent BuildToast(const QString& text, NotificationDuration duration, const QUrl& imageUri,
                                             const QUrl& linkUri);
    static int DisplayedCount();

    // The desktop's service (org.freedesktop.Notifications) unless another is installed;
    // a null pointer puts it back.
    static Platform::IToastNotifier& Notifier();
    static void SetNotifier(std::shared_ptr<Platform::IToastNotifier> notifier);
    // Receives the launch argument of a clicked toast.
    static void SetActivationHandler(std::function<void(const QString&)> handler);
};

} // namespace Quillbeck::Vellix::App::Common
