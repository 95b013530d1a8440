/*
 * Keeps the identifiers of shown feed entries as text in a local INI file, one key per feed. Each
 * call opens the settings afresh, so no state is held in memory by this class.
 */
#include "Model/Notifications/ShownEntries.h"

#include "Platform/RoamingData.h"

#include <QDir>
#include <QLoggingCategory>
#include <QSettings>
#include <QStandardPaths>

Q_LOGGING_CATEGORY(lcShown, "vellix.model.notifications")

namespace Quillbeck::Vellix::Model::Notifications {

namespace {
QString LocalSettingsPath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    // The folder may not exist on a first run, and the settings file needs it for writing.
    QDir().mkpath(folder);
    return folder + u'/' + Platform::RoamingData::LocalSettingsFileName;
}
} // namespace

QString ShownEntries::IdText(const QUuid& id)
{
    // Add and Contains both use this form because the search is case-sensitive.
    return id.toString(QUuid::WithoutBraces).toLower();
}

QString ShownEntries::Value(const QString& key)
{
    const QSettings settings(LocalSettingsPath(), QSettings::IniFormat);
    return settings.value(key).toString();
}

bool ShownEntries::Contains(const QString& key, const QUuid& id)
{
    const QString value = Value(key);
    return !value.isEmpty() && value.contains(IdText(id));
}

void ShownEntries::Add(const QString& key, const QUuid& id)
{
    QSettings settings(LocalSettingsPath(), QSettings::IniFormat);
    const QString current = settings.value(key).toString();
    // Recording a and then b stores ";a;;b;". Adding the same id twice stores it twice, which does
    // not change what Contains answers.
    settings.setValue(key, current + u';' + IdText(id) + u';');
    // Writes now, so that the status below reflects this store.
    settings.sync();
    if (settings.status() != QSettings::NoError)
        qCWarning(lcShown) << "Cannot record a shown entry in" << key;
}

void ShownEntries::Clear(const QString& key)
{
    QSettings settings(LocalSettingsPath(), QSettings::IniFormat);
    settings.remove(key);
    settings.sync();
}

} // namespace Quillbeck::Vellix::Model::Notifications
