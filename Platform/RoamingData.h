#pragma once
#include "Framework/Utils/Event.h"

#include <QString>

#include <memory>

class QFileSystemWatcher;
class QTimer;

namespace Quillbeck::Vellix::Platform {

// The application's roaming data: a folder whose files reach the user's other devices. By
// default "roaming/" in the local data folder; the user may point it at any folder that a
// sync client (Syncthing, Nextcloud, Dropbox...) copies between machines. The choice is a
// local setting of this device. DataChanged is raised (on the main thread, a moment after
// the last change of a burst) when something in the folder is created, replaced or written.
// A main-thread object.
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

    // Watching starts with the first StartWatching and stops with StopWatching.
    void StartWatching();
    void StopWatching();
    bool IsWatching() const { return _watcher != nullptr; }

    Framework::Utils::Event<> DataChanged;

private:
    static QString LocalSettingsPath();
    void WatchFolder();
    void OnFolderChanged();

    int _quotaKilobytes = DefaultQuotaKilobytes;
    std::unique_ptr<QFileSystemWatcher> _watcher;
    std::unique_ptr<QTimer> _settle;
};

} // namespace Quillbeck::Vellix::Platform
