/*
 * Builds toasts and hands them to one notifier, which shares a static state with the activation
 * handler and the count of accepted toasts. That notifier is created on first use unless one was
 * set before. A click travels back through its Activated event to whichever handler is set at that
 * moment, so notifier and handler can be set in either order.
 */
#include "Common/NotificationManager.h"

#include "Platform/DBusToastNotifier.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcNotices, "vellix.notices")

namespace Quillbeck::Vellix::App::Common {

namespace {
struct State
{
    std::shared_ptr<Platform::IToastNotifier> notifier;
    Framework::Utils::Event<QString>::Token token = 0;
    std::function<void(const QString&)> activation;
    int displayed = 0;
};

State& Current()
{
    static State state;
    return state;
}

void Install(std::shared_ptr<Platform::IToastNotifier> notifier)
{
    State& state = Current();
    // The token is only valid for the notifier that issued it, so it is removed before the pointer
    // changes. Otherwise an old notifier still held elsewhere would keep forwarding its clicks.
    if (state.notifier)
        state.notifier->Activated.Remove(state.token);
    state.notifier = std::move(notifier);
    state.token = state.notifier->Activated.Add([](QString argument) {
        if (const auto& handler = Current().activation)
            handler(argument);
    });
}
} // namespace

Platform::ToastContent NotificationManager::BuildToast(const QString& text, NotificationDuration duration,
                                                       const QUrl& imageUri, const QUrl& linkUri)
{
    Platform::ToastContent toast;
    toast.Text = text;
    toast.ImageUri = imageUri;
    toast.ToastDuration = duration == NotificationDuration::Long ? Platform::ToastContent::Duration::Long
                                                                 : Platform::ToastContent::Duration::Short;
    // Without a link the launch argument keeps its default. The fully encoded form writes a space
    // in the link as %20.
    if (!linkUri.isEmpty())
        toast.LaunchArgument = QStringLiteral("openUrl:") + linkUri.toString(QUrl::FullyEncoded);
    return toast;
}

bool NotificationManager::DisplayNotification(const QString& text, NotificationDuration duration,
                                              const QUrl& imageUri, const QUrl& linkUri)
{
    const bool shown = Notifier().Show(BuildToast(text, duration, imageUri, linkUri));
    // Only accepted toasts count; a refused one is logged and leaves the number as it was.
    if (shown)
        ++Current().displayed;
    else
        qCInfo(lcNotices) << "No notification service took the notification";
    return shown;
}

int NotificationManager::DisplayedCount()
{
    return Current().displayed;
}

Platform::IToastNotifier& NotificationManager::Notifier()
{
    if (!Current().notifier)
        Install(std::make_shared<Platform::DBusToastNotifier>());
    return *Current().notifier;
}

void NotificationManager::SetNotifier(std::shared_ptr<Platform::IToastNotifier> notifier)
{
    Install(notifier ? std::move(notifier) : std::make_shared<Platform::DBusToastNotifier>());
}

void NotificationManager::SetActivationHandler(std::function<void(const QString&)> handler)
{
    Current().activation = std::move(handler);
}

} // namespace Quillbeck::Vellix::App::Common
