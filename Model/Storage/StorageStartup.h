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

    static QCoro::Task<void> InitializeStorage();
    static QCoro::Task<void> InitializeBooksAndShelvesColors();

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
};

} // namespace Quillbeck::Vellix::Model::Storage
