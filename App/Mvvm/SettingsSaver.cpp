/*
 * Writes the settings record through the save function it was given, or through the record's own
 * Save when there is none. SaveOrReport runs SaveAsync and turns an exception into a log entry, a
 * dialog and the answer false.
 */
#include "Mvvm/SettingsSaver.h"

#include "Common/DialogService.h"
#include "Model/Settings.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcSettingsSave, "vellix.settings.save")

namespace Quillbeck::Vellix::App::Mvvm {

SettingsSaver& SettingsSaver::Instance()
{
    static SettingsSaver instance(Model::Settings::Instance());
    return instance;
}

SettingsSaver::SettingsSaver(Model::Settings& record, SaveFunction save) : _record(record), _save(std::move(save)) {}

QCoro::Task<void> SettingsSaver::SaveAsync()
{
    // Counted before the write, so a save that fails counts too.
    ++_saves;
    if (_save)
        co_await _save(_record);
    else
        co_await _record.Save();
}

QCoro::Task<bool> SettingsSaver::SaveOrReport(QString what)
{
    QString message;
    try {
        co_await SaveAsync();
        co_return true;
    } catch (const std::exception& error) {
        message = QString::fromUtf8(error.what());
    } catch (...) {
        // Something thrown that is not a std::exception carries no text to show.
        message = QStringLiteral("unknown failure");
    }
    qCWarning(lcSettingsSave) << "Saving the settings after" << what << "failed:" << message;
    Common::DialogService::Instance()->ShowGenericError(message);
    co_return false;
}

} // namespace Quillbeck::Vellix::App::Mvvm
