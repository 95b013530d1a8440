#include "Platform/RoamingData.h"

#include "Framework/Utils/Exceptions.h"
#include "Framework/Utils/ThreadHelper.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QLoggingCategory>
#include <QSettings>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

Q_LOGGING_CATEGORY(lcRoaming, "vellix.platform.roaming")

namespace Quillbeck::Vellix::Platform {

RoamingData& RoamingData::Current()
{
    Framework::Utils::ThreadHelper::EnsureOnUiThread("RoamingData::Current");
    // Never destroyed: pushes may still be finishing while the process ends.
    static RoamingData* current = new RoamingData();
    return *current;
}

RoamingData::RoamingData() = default;

RoamingData::~RoamingData() = default;

QString RoamingData::LocalSettingsPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + u'/' + LocalSettingsFileName;
}

QString RoamingData::DefaultRoamingFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/roaming");
}

QString RoamingData::RoamingFolder() const
{
    const QSettings settings(LocalSettingsPath(), QSettings::IniFormat);
    const QString chosen = settings.value(FolderSettingKey).toString();
    if (!chosen.isEmpty())
        return QDir::cleanPath(chosen);
    const QString folder = DefaultRoamingFolder();
    QDir().mkpath(folder);
    return folder;
}

void RoamingData::SetRoamingFolder(const QString& path)
{
    if (!path.isEmpty() && QDir::isRelativePath(path))
        throw Framework::Utils::ArgumentException("the roaming folder must be an absolute path", "path");
    {
        QSettings settings(LocalSettingsPath(), QSettings::IniFormat);
        if (path.isEmpty())
            settings.remove(FolderSettingKey);
        else
            settings.setValue(FolderSettingKey, QDir::cleanPath(path));
        settings.sync();
        if (settings.status() != QSettings::NoError)
            throw Framework::Utils::IOException("Cannot store the roaming folder setting");
    }
    if (_watcher) {
        WatchFolder();
        // Another folder may hold other statuses already.
        _settle->start();
    }
}

void RoamingData::StartWatching()
{
    if (_watcher)
        return;
    _watcher = std::make_unique<QFileSystemWatcher>();
    _settle = std::make_unique<QTimer>();
    _settle->setSingleShot(true);
    _settle->setInterval(ChangeSettleMs);
    QObject::connect(_settle.get(), &QTimer::timeout, [this] { DataChanged.Raise(); });
    QObject::connect(_watcher.get(), &QFileSystemWatcher::directoryChanged, [this] { OnFolderChanged(); });
    QObject::connect(_watcher.get(), &QFileSystemWatcher::fileChanged, [this] { OnFolderChanged(); });
    WatchFolder();
}

void RoamingData::StopWatching()
{
    _watcher.reset();
    _settle.reset();
}

void RoamingData::WatchFolder()
{
    const QStringList watched = _watcher->files() + _watcher->directories();
    if (!watched.isEmpty())
        _watcher->removePaths(watched);
    const QString folder = RoamingFolder();
    // Sync clients usually replace a file (the folder reports it); some write in place,
    // which only the file itself reports.
    if (!_watcher->addPath(folder))
        qCWarning(lcRoaming) << "Cannot watch the roaming folder" << folder;
    OnFolderChanged();
    _settle->stop();
}

void RoamingData::OnFolderChanged()
{
    if (!_watcher)
        return;
    const QString folder = RoamingFolder();
    const QStringList current = _watcher->files();
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        if (!current.contains(entry.absoluteFilePath()))
            _watcher->addPath(entry.absoluteFilePath());
    }
    _settle->start();
}

} // namespace Quillbeck::Vellix::Platform
