#pragma once
#include "Framework/Utils/Event.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QFileSystemWatcher;
class QTimer;

namespace Quillbeck::Vellix::Platform {

// The application's roaming data: a folder whose files reach the user's other devices. By
// default "roaming/" in the local data folder; the user may point it at any folder that a
// sync client (Syncthing, Nextcloud, Dropbox...) copies between machines. The choice is a
// local setting of this device. DataChanged is raised (on the main thread, a moment after
// the last change of a burst) when the watched file of the folder is created, replaced,
// written or removed; other files of the folder (it may be a whole synced drive) and our
// own writes, once noted, raise nothing. A main-thread object.
class RoamingData
{
public:
    static constexpr int DefaultQuotaKilobytes = 100;
    static inline const QString FolderSettingKey = QStringLiteral("RoamingFolder");
    static inline const QString LocalSettingsFileName = QStringLiteral("_localSettings.ini");
    // Changes that arrive within this time are reported once.
    static constexpr int ChangeSettleMs = 300;

    // The process's roaming data, created on first use. Main thread.
    static RoamingData& Current();

    RoamingData();
    ~RoamingData();
    RoamingData(const RoamingData&) = delete;
    RoamingData& operator=(const RoamingData&) = delete;

    // "roaming" in the local data folder.
    static QString DefaultRoamingFolder();
    // The folder in use: the local setting when there is one, otherwise the default. The
    // default folder is created when missing; a chosen one never is, so that a sync folder
    // on a mount that is absent now is not replaced by an empty one of ours.
    QString RoamingFolder() const;
    // Stores the choice (an empty path goes back to the default) and, while watching,
    // watches the new folder and reports a change. ArgumentException for a relative path.
    void SetRoamingFolder(const QString& path);

    // The size the shared files should keep within, in kilobytes.
    int RoamingStorageQuota() const { return _quotaKilobytes; }
    void SetRoamingStorageQuota(int kilobytes) { _quotaKilobytes = kilobytes; }

    // Watching the file of that name in the roaming folder (and the folder, which reports
    // the file replaced) starts with the first StartWatching and stops with StopWatching.
    void StartWatching(const QString& fileName);
    void StopWatching();
    bool IsWatching() const { return _watcher != nullptr; }
    // The paths watched now (tests).
    QStringList WatchedPaths() const;
    // The watched file as it is now is our own doing (a push just wrote it): the changes
    // that led to it raise nothing.
    void NoteOwnChange();

    Framework::Utils::Event<> DataChanged;

private:
    // What tells one state of the watched file from another.
    struct FileState
    {
        bool Exists = false;
        quint64 Device = 0;
        quint64 Inode = 0;
        qint64 Size = 0;
        qint64 ModifiedNs = 0;
        qint64 ChangedNs = 0;
        bool operator==(const FileState&) const = default;
    };
    static QString LocalSettingsPath();
    QString WatchedFilePath() const;
    FileState CurrentState() const;
    void WatchFolder();
    void OnFolderChanged();
    void OnSettled();

    int _quotaKilobytes = DefaultQuotaKilobytes;
    std::unique_ptr<QFileSystemWatcher> _watcher;
    std::unique_ptr<QTimer> _settle;
    QString _fileName;
    // The state last reported or noted; nothing makes the next settled change report.
    std::optional<FileState> _known;
};

} // namespace Quillbeck::Vellix::Platform
