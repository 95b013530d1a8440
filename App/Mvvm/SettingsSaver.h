#pragma once
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>

namespace Quillbeck::Vellix::Model {
class Settings;
}

namespace Quillbeck::Vellix::App::Mvvm {

// The one way the pages and their helpers save the preferences: every change is written
// at once, the whole record each time (the storage lock keeps the saves in order, so the
// last change is what stays on disk). A save that fails is logged and shown with the
// common error dialog; the change stays in memory and goes out with the next save.
class SettingsSaver
{
public:
    using SaveFunction = std::function<QCoro::Task<void>(Model::Settings&)>;

    // Over Settings::Instance() and Settings::Save.
    static SettingsSaver& Instance();

    // `save` writes the record (Settings::Save when empty).
    explicit SettingsSaver(Model::Settings& record, SaveFunction save = {});

    Model::Settings& Record() const { return _record; }

    // Saves now; a failure reaches the caller.
    QCoro::Task<void> SaveAsync();
    // Saves now; a failure is logged and shown, and the answer is false.
    QCoro::Task<bool> SaveOrReport(QString what);

    int SaveCount() const { return _saves; }

private:
    Model::Settings& _record;
    SaveFunction _save;
    int _saves = 0;
};

} // namespace Quillbeck::Vellix::App::Mvvm
