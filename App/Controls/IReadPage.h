#pragma once
#include <QObject>
#include <qcoro/qcorotask.h>

namespace Quillbeck::Vellix::App::Controls {

// What the application's life cycle asks of the reading page.
class IReadPage
{
public:
    virtual ~IReadPage() = default;
    // false stops preloading pages; returns at once, never fails.
    virtual void SetPreloadingStatus(bool enabled) = 0;
    // After a resume: reopens a network PDF.
    virtual QCoro::Task<void> OnAppResume() = 0;
    virtual QCoro::Task<void> MemorizeScrollOffsets() = 0;
};

} // namespace Quillbeck::Vellix::App::Controls

#define IReadPage_iid "Quillbeck.Vellix.App.Controls.IReadPage"
Q_DECLARE_INTERFACE(Quillbeck::Vellix::App::Controls::IReadPage, IReadPage_iid)
