#pragma once
#include <QList>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <QVariant>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace Quillbeck::Vellix::App::Common {

// The page to show at the next launch, as saved at the last run.
enum class SavedContextKind { Library = 0, Shelf = 1, Read = 2 };
struct SavedContext
{
    SavedContextKind Context = SavedContextKind::Library;
    QUuid ShelfId;
    QUuid BookId;
};

struct NotificationContent
{
    QString Title;
    QString Text;
    QString ImageUri;
    QString TargetLink;
};

// A notification fetched from the feeds; MarkDisplayed records that it was shown.
struct PendingNotification
{
    QList<NotificationContent> Content;
    std::function<void()> MarkDisplayed;
};

// What the storage start-up found that the user should hear of.
struct StorageNotices
{
    // The books database did not read: kept under DatabaseKeptAs, and a new one made.
    bool DatabaseReset = false;
    QString DatabaseKeptAs;
    // The data folder is full or read-only: nothing can be saved until there is room.
    bool CannotSave = false;
};

// What the application shell needs of the model. The settings steps and the settings the
// shell reads go to the Settings record; every other call has a harmless default, so the
// shell runs on its own until the storage, library, sync and download steps are filled in by
// overriding these. Each runs on the UI thread; blocking work goes to the pool inside.
class AppServices
{
public:
    virtual ~AppServices();

    // Start-up, in the order AppCode::InitializeApp awaits them.
    virtual QCoro::Task<void> LoadSettings();
    // True when an older library must be moved into the database during InitializeStorage
    // (the database was never initialised and a library file exists).
    virtual QCoro::Task<bool> NeedsDataMigration();
    // Subscribes to the migration's progress (percent); returns the unsubscriber.
    virtual std::function<void()> SubscribeDataMigrationProgress(std::function<void(int)> handler);
    virtual QCoro::Task<void> InitializeStorage();
    // After InitializeStorage: whether nothing can be written now (a full or read-only data
    // folder). The later start-up steps then load what reads and go on past failed saves.
    virtual bool StorageCannotSave();
    // What InitializeStorage found, handed out once.
    virtual StorageNotices TakeStorageNotices();
    virtual QCoro::Task<void> InitializeBooksAndShelvesColors();
    virtual QCoro::Task<void> RecordLaunch();
    virtual QCoro::Task<void> LoadLibrary();
    virtual QCoro::Task<void> InitializeSync();
    virtual QCoro::Task<void> MigrateVersionIfRequired();
    virtual QCoro::Task<void> ClearSearchSmartView();
    virtual void CaptureDisplayScale(double pixelsRatio, int resolutionScale);
    virtual QCoro::Task<void> ResumeAllDownloads();

    // Settings the shell reads and writes (the Settings record by default).
    virtual std::optional<bool> AutoRefreshLibrary();
    virtual void IncrementLaunchCount();
    virtual SavedContext GetSavedContext();

    // Life cycle.
    virtual QCoro::Task<void> BackgroundRefresh();
    virtual QCoro::Task<void> PushAllSyncStatuses();
    virtual QCoro::Task<void> SynchronizeLocal(bool forceResyncAll);
    virtual QCoro::Task<void> UpdateAppTile();

    // Look-ups for the first navigation; an invalid QVariant when nothing has that id.
    virtual QVariant FindBook(const QUuid& id);
    virtual QVariant FindShelf(const QUuid& id);
    // A book opened from a file outside the library (a Model::BookPtr); fails when the file
    // is not a readable book file.
    virtual QVariant CreateIsolatedBook(const QString& path);
    virtual bool IsLibraryEmpty();
    virtual bool HasLastReadBooks();
    // The virtual shelf of the books being read, newest first, named `name` (a Model::ShelfPtr).
    virtual QVariant CreateCurrentlyReadingShelf(const QString& name);
    virtual bool IsCurrentlyReadingShelf(const QVariant& shelf);

    virtual void LaunchUri(const QUrl& url);

    // Start-up notices (release notes first, otherwise one text notification).
    virtual QCoro::Task<QList<PendingNotification>> GetReleaseNotes();
    virtual QCoro::Task<QList<PendingNotification>> GetTextNotifications();
};

} // namespace Quillbeck::Vellix::App::Common
