/*
 * Records toasts instead of displaying them and raises Activated for the one a test picks by
 * index.
 */
#include "Platform/MemoryToastNotifier.h"

namespace Quillbeck::Vellix::Platform {

bool MemoryToastNotifier::Show(const ToastContent& toast)
{
    if (!Available)
        return false;
    Shown.append(toast);
    return true;
}

void MemoryToastNotifier::Activate(int index)
{
    if (index < 0 || index >= Shown.size())
        return;
    // A copy, since a handler may show another toast and so reallocate Shown.
    const QString argument = Shown.at(index).LaunchArgument;
    if (!argument.isEmpty())
        Activated.Raise(argument);
}

} // namespace Quillbeck::Vellix::Platform
