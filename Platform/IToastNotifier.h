#pragma once
#include "Framework/Utils/Event.h"

#include <QString>
#include <QUrl>

namespace Quillbeck::Vellix::Platform {

// One toast: a text, an optional picture, how long it stays, and the launch argument the
// application receives when the user activates it (empty: activating does nothing).
struct ToastContent
{
    enum class Duration { Short, Long };
    QString Text;
    QUrl ImageUri;
    Duration ToastDuration = Duration::Short;
    QString LaunchArgument;
};

// The desktop's notification centre. Main thread.
class IToastNotifier
{
public:
    virtual ~IToastNotifier() = default;
    // True when the toast was handed to the desktop; false when there is none to take it
    // (no session bus, no notification service).
    virtual bool Show(const ToastContent& toast) = 0;
    // Raised with a toast's launch argument when the user activates it.
    Framework::Utils::Event<QString> Activated;
};

} // namespace Quillbeck::Vellix::Platform
