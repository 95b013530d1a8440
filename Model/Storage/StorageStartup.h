#pragma once
#include "Framework/Utils/Event.h"

#include <QString>
#include <qcoro/qcorotask.h>

namespace Quillbeck::Vellix::Model {
class Shelf;
}

namespace Quillbeck::Vellix::Model::Storage {

struct DataMigrationEventArgs
{
    explicit DataMigrationEventArgs(int progress) : Progress(progress) {}
    // Percentage of the local folder's files handled, ending at 100.
    int Progress;
};
// The sender is always null.
using DataMigrationEvent = Framework::Utils::Event<void*, const DataMigrationEventArgs&>;
using DataMigrationEventHandler = DataMigrationEvent::Handler;

// Making storage ready once per process at start-up, before the library loads: the books
// table and its schema version, the import of older per-book files, the one-time rewrite
// of OneDrive identifiers, and the first colouring of shelves and books. Each one-time
// step is remembered by a Settings flag, saved as soon as the step has run.
class StorageStartup
{
public:
    static constexpr int CurrentVersion = 1;
    // Below this much free space in the data folder nothing is written.
    static constexpr qint64 MinimumFreeBytes = 1024 * 1024;

    // What the start-up found that the user should hear of, once.
    struct Notices
    {
        // The books database did not read: it was kept under DatabaseKeptAs and a new one
        // made, so the reading positions are gone until the refresh finds the books again.
        bool DatabaseReset = false;
        QString DatabaseKeptAs;
        // The data folder is full or read-only: the library is shown as stored, and nothing
        // is written (no start-up step, no migration) until there is room.
        bool CannotSave = false;
    };

    enum class DatabaseState { Missing, Readable, Damaged };

    // A damaged books database is moved aside and a new one made; a full or read-only data
    // folder leaves every file as it is (see Notices).
    static QCoro::Task<void> InitializeStorage();
    static QCoro::Task<void> InitializeBooksAndShelvesColors();

    // The notices of the last InitializeStorage; each is handed out once.
    static Notices TakeNotices();
    // Whether the last InitializeStorage found the data folder full or read-only.
    static bool CannotSave();

    // Raised on the main thread while per-book files are imported.
    static DataMigrationEvent& DataMigrationProcessing();
    // Raised once OneDrive folders were rewritten for the current interface: the shell asks
    // the user to sign in to OneDrive again (a dialog belongs to the shell, not here).
    static Framework::Utils::Event<>& OneDriveSignInRequested();

    // Blocking steps, for the pool. The table exists with every column, stamped current.
    static void CreateTable(const QString& databasePath);
    // Upgrades an older schema one version at a time; each step's column change and its
    // version stamp are one transaction, and a column already there is not added again.
    // A version below 0 is left alone (no step is known for it).
    static void UpdateDatabaseVersion(const QString& databasePath);
    // Whether the file at `databasePath` holds a books database that reads: a file that is
    // not SQLite, is cut short or damaged, or (once the database was made, `initialized`)
    // is empty or has no "Book" table, is Damaged. Other failures (busy, no access) throw.
    static DatabaseState CheckDatabase(const QString& databasePath, bool initialized);
    // Moves the database and its journal out of the way under one time-stamped name
    // ("_books.unreadable-<time>.db"); returns that name. IOException when it cannot.
    static QString MoveDatabaseAside(const QString& databasePath);
    // Whether a file can be written in the folder now: not read-only, MinimumFreeBytes free,
    // and a small file really written and removed.
    static bool CanWrite(const QString& folder);
    // (processed / total) x 100, in double precision, truncated.
    static int ProgressOf(int processed, int total);
    // The identifier part after the last "." (the whole text when it has none).
    static QString GraphId(const QString& liveSdkPath);
    // Every shelf without a colour gets one; every book takes its shelf's colour.
    static void ColorTree(Shelf& shelf);

private:
    static QCoro::Task<void> MigrateXmlToSqlite();
    static QCoro::Task<void> MigrateLiveSDKToGraphApi();
    static QCoro::Task<void> SaveSettings();
    static QCoro::Task<void> PrepareDatabase(const QString& databasePath);
};

} // namespace Quillbeck::Vellix::Model::Storage
