/*
 * Finds the roaming folder from a local settings file and raises DataChanged when one file in it
 * changes from outside. Watcher events only restart a timer; once it runs out, the file's state is
 * compared with _known, the last state accounted for. Code that writes the file itself calls
 * NoteOwnChange afterwards, so its own write is not announced. A null _watcher means that watching
 * is off.
 */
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

#include <sys/stat.h>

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
    // A chosen folder is returned even if it does not exist; only the default one is created.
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
        // Writes now, so that a failure shows in status() and is thrown before the watcher is
        // moved.
        settings.sync();
        if (settings.status() != QSettings::NoError)
            throw Framework::Utils::IOException("Cannot store the roaming folder setting");
    }
    if (_watcher) {
        WatchFolder();
        // Another folder may hold other statuses already.
        _known.reset();
        // WatchFolder has stopped the timer. Started again with _known empty, it makes OnSettled
        // raise DataChanged whatever the new folder holds.
        _settle->start();
    }
}

void RoamingData::StartWatching(const QString& fileName)
{
    // A second call is ignored, even with another file name; StopWatching has to come first.
    if (_watcher)
        return;
    _fileName = fileName;
    _watcher = std::make_unique<QFileSystemWatcher>();
    _settle = std::make_unique<QTimer>();
    _settle->setSingleShot(true);
    _settle->setInterval(ChangeSettleMs);
    QObject::connect(_settle.get(), &QTimer::timeout, [this] { OnSettled(); });
    QObject::connect(_watcher.get(), &QFileSystemWatcher::directoryChanged, [this] { OnFolderChanged(); });
    QObject::connect(_watcher.get(), &QFileSystemWatcher::fileChanged, [this] { OnFolderChanged(); });
    WatchFolder();
    // The baseline: a file that is already there is not announced as a change.
    _known = CurrentState();
}

void RoamingData::StopWatching()
{
    _watcher.reset();
    _settle.reset();
    _known.reset();
}

QStringList RoamingData::WatchedPaths() const
{
    return _watcher ? _watcher->directories() + _watcher->files() : QStringList();
}

// Call it after the write is complete, as a later write would again differ from the noted state.
void RoamingData::NoteOwnChange()
{
    if (_watcher)
        _known = CurrentState();
}

QString RoamingData::WatchedFilePath() const
{
    return RoamingFolder() + u'/' + _fileName;
}

// A missing file keeps the default state, so its appearance and removal count as changes. Device
// and inode reveal a replacement even when size and times agree. Times are in nanoseconds: 5 s and
// 20 ns become 5000000020.
RoamingData::FileState RoamingData::CurrentState() const
{
    FileState state;
    struct stat info {};
    if (::stat(QFile::encodeName(WatchedFilePath()).constData(), &info) != 0)
        return state;
    state.Exists = true;
    state.Device = info.st_dev;
    state.Inode = info.st_ino;
    state.Size = info.st_size;
    state.ModifiedNs = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    state.ChangedNs = qint64(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
    return state;
}

void RoamingData::WatchFolder()
{
    const QStringList watched = _watcher->files() + _watcher->directories();
    // Qt logs a warning when removePaths gets an empty list.
    if (!watched.isEmpty())
        _watcher->removePaths(watched);
    const QString folder = RoamingFolder();
    // Sync clients usually replace a file (the folder reports it); some write in place,
    // which only the file itself reports.
    if (!_watcher->addPath(folder))
        qCWarning(lcRoaming) << "Cannot watch the roaming folder" << folder;
    // Called for its adding of the file to the watch; the timer it starts is stopped again, since
    // watching anew is not a change.
    OnFolderChanged();
    _settle->stop();
}

void RoamingData::OnFolderChanged()
{
    if (!_watcher)
        return;
    // A replaced file is a new one to watch; no other file of the folder is watched.
    const QString file = WatchedFilePath();
    // The watcher drops a file that was removed or replaced, so the new one under that name must
    // be added again.
    if (!_watcher->files().contains(file) && QFileInfo::exists(file))
        _watcher->addPath(file);
    // Restarts a running timer, so a burst of events leads to one check, ChangeSettleMs after the
    // last.
    _settle->start();
}

void RoamingData::OnSettled()
{
    const FileState now = CurrentState();
    if (_known && *_known == now)
        return;
    // Set before raising, so that a handler which writes the file and calls NoteOwnChange has the
    // last word.
    _known = now;
    DataChanged.Raise();
}

} // namespace Quillbeck::Vellix::Platform
