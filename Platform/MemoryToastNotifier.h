#pragma once
#include "Platform/IToastNotifier.h"

#include <QList>

namespace Quillbeck::Vellix::Platform {

// The tests' notification centre: keeps every toast shown; Activate plays the user's click.
class MemoryToastNotifier final : public IToastNotifier
{
public:
    bool Show(const ToastContent& toast) override;
    void Activate(int index);

    QList<ToastContent> Shown;
    // False plays a desktop without a notification service.
    bool Available = true;
};

} // namespace Quillbeck::Vellix::Platform
