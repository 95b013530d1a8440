#include "Model/Storage/StorageStartup.h"

#include "Framework/Utils/Exceptions.h"
#include "Framework/Utils/ThreadHelper.h"
#include "Model/Helpers/ColorsManager.h"
#include "Model/Library.h"
#include "Model/Settings.h"
#include "Model/Shelf.h"
#include "Model/Storage/BookRow.h"
#include "Model/Storage/BooksDatabase.h"
#include "Model/Storage/LegacyBookFiles.h"
#include "Model/Storage/LibraryData.h"
#include "Model/Storage/LocalDataFolders.h"
#include "Model/Storage/SqliteConnection.h"
#include "Model/Storage/StorageManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSet>

Q_LOGGING_CATEGORY(lcStartup, "vellix.storage.startup")

namespace Quillbeck::Vellix::Model::Storage {

using namespace Framework::Utils;

namespace {

// What one file of the local folder became during the import.
void ImportFile(const QString& path, const QString& databasePath, const QString& thumbnailsFolder)
{
    const QString name = QFileInfo(path).fileName();
    if (!name.startsWith(QLatin1Char('_')) && path.endsWith(QLatin1String("xml"))) {
        BookPtr book = LegacyBookFiles::Read(path);
        if (book) {
            BooksDatabase(databasePath).Save(BookRow::FromBook(*book));
            if (!QFile::remove(path))
                qCWarning(lcStartup) << "Imported" << name << "but could not delete it";
        }
    }
    if (path.endsWith(QLatin1String(".jpg"))) {
        const QString target = thumbnailsFolder + QLatin1Char('/') + name;
        QFile::remove(target);
        if (!QFile::rename(path, target))
            qCWarning(lcStartup) << "Could not move" << name << "into the thumbnails folder";
    }
}

QStringList FilesOf(const QString& folder)
{
    QStringList files;
    for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name))
        files << info.filePath();
    return files;
}

} // namespace

DataMigrationEvent& StorageStartup::DataMigrationProcessing()
{
    static DataMigrationEvent event;
    return event;
}

Event<>& StorageStartup::OneDriveSignInRequested()
{
    static Event<> event;
    return event;
}

int StorageStartup::ProgressOf(int processed, int total)
{
    if (total <= 0)
        return 100;
    return static_cast<int>(static_cast<double>(processed) / static_cast<double>(total) * 100.0);
}

QString StorageStartup::GraphId(const QString& liveSdkPath)
{
    const qsizetype dot = liveSdkPath.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? liveSdkPath : liveSdkPath.mid(dot + 1);
}

void StorageStartup::ColorTree(Shelf& shelf)
{
    if (shelf.Color.isEmpty())
        shelf.Color = Helpers::ColorsManager::GetColor();
    for (const auto& child : shelf.Shelves)
        if (child)
            ColorTree(*child);
    for (const auto& book : shelf.Books)
        if (book)
            book->Color = shelf.Color;
}

void StorageStartup::CreateTable(const QString& databasePath)
{
    const BooksDatabase db(databasePath);
    db.CreateTable();
    db.SetUserVersion(CurrentVersion);
}

void StorageStartup::UpdateDatabaseVersion(const QString& databasePath)
{
    SqliteConnection connection(databasePath, BooksDatabase::BusyTimeoutMs);
    for (;;) {
        const auto version = connection.QueryInt("PRAGMA user_version");
        if (version >= CurrentVersion)
            return;
        if (version < 0) {
            qCWarning(lcStartup) << "The books database has the unknown schema version" << version;
            return;
        }
        // Version 0 to 1: the Color column.
        SqliteTransaction transaction(connection);
        bool hasColor = false;
        {
            auto info = connection.Prepare("PRAGMA table_info(\"Book\")");
            while (info.Step())
                hasColor = hasColor || info.Text(1) == QLatin1String("Color");
        }
        if (!hasColor)
            connection.Execute("ALTER TABLE \"Book\" ADD COLUMN \"Color\" varchar(7);");
        connection.Execute("PRAGMA user_version = 1");
        transaction.Commit();
    }
}

QCoro::Task<void> StorageStartup::SaveSettings()
{
    auto save = StorageManager::SaveSettings(Settings::Instance());
    co_await std::move(save);
}

QCoro::Task<void> StorageStartup::InitializeStorage()
{
    const QString databasePath = StorageManager::DatabasePath();
    Settings& settings = Settings::Instance();
    if (!settings.SQLiteInitialized) {
        auto create = [databasePath] { CreateTable(databasePath); };
        auto createTask = ThreadHelper::RunOnPool(std::move(create));
        co_await std::move(createTask);
        co_await MigrateXmlToSqlite();
        settings.SQLiteInitialized = true;
        co_await SaveSettings();
    }
    auto upgrade = [databasePath] { UpdateDatabaseVersion(databasePath); };
    auto upgradeTask = ThreadHelper::RunOnPool(std::move(upgrade));
    co_await std::move(upgradeTask);
    if (!settings.GraphApiInitialized) {
        co_await MigrateLiveSDKToGraphApi();
        settings.GraphApiInitialized = true;
        co_await SaveSettings();
    }
}

QCoro::Task<void> StorageStartup::MigrateXmlToSqlite()
{
    auto lock = co_await StorageManager::TakeOwnership();
    const QString local = StorageManager::LocalFolderPath();
    const QString databasePath = StorageManager::DatabasePath();
    auto prepare = [local] {
        return std::make_pair(FilesOf(local), LocalDataFolders::GetThumbnailsFolder());
    };
    auto prepareTask = ThreadHelper::RunOnPool(std::move(prepare));
    const auto [files, thumbnails] = co_await std::move(prepareTask);
    const int total = static_cast<int>(files.size());
    int processed = 0;
    for (const QString& file : files) {
        try {
            auto work = [file, databasePath, thumbnails = thumbnails] { ImportFile(file, databasePath, thumbnails); };
            auto import = ThreadHelper::RunOnPool(std::move(work));
            co_await std::move(import);
        } catch (const std::exception& e) {
            // The file stays where it is; the import runs once only.
            qCWarning(lcStartup) << "Could not import" << file << ":" << e.what();
        }
        ++processed;
        if (DataMigrationProcessing().HasHandlers())
            DataMigrationProcessing().Raise(nullptr, DataMigrationEventArgs(ProgressOf(processed, total)));
    }
}

QCoro::Task<void> StorageStartup::MigrateLiveSDKToGraphApi()
{
    try {
        auto load = StorageManager::LoadLibrary();
        std::optional<LibraryData> data = co_await std::move(load);
        if (!data || data->Folders.empty())
            co_return;
        bool anyOneDrive = false;
        for (Folder& folder : data->Folders)
            if (folder.FolderType == FolderType::OneDrive) {
                folder.FullPath = GraphId(folder.FullPath);
                anyOneDrive = true;
            }
        if (!anyOneDrive)
            co_return;
        std::vector<BookPtr> oneDriveBooks;
        if (data->Shelf) {
            auto loadBooks = StorageManager::LoadBooks(data->Shelf->GetAllBooks());
            co_await std::move(loadBooks);
            for (const auto& book : data->Shelf->GetAllBooks())
                if (book->FolderType == FolderType::OneDrive) {
                    book->FullPath = GraphId(book->FullPath);
                    oneDriveBooks.push_back(book);
                }
        }
        auto saveLibrary = StorageManager::SaveLibrary(*data);
        co_await std::move(saveLibrary);
        auto saveBooks = StorageManager::SaveBooks(oneDriveBooks);
        co_await std::move(saveBooks);
        OneDriveSignInRequested().Raise();
    } catch (const Quillbeck::Framework::Utils::FileNotFoundException&) {
        // A new installation has no library file yet: nothing to rewrite.
    } catch (const std::exception& e) {
        qCInfo(lcStartup) << "OneDrive identifiers not rewritten:" << e.what();
    }
}

QCoro::Task<void> StorageStartup::InitializeBooksAndShelvesColors()
{
    Settings& settings = Settings::Instance();
    if (settings.BooksAndShelvesColorsInitialized)
        co_return;
    Library& library = Library::Instance();
    co_await library.Load(true);
    if (library.Shelf)
        ColorTree(*library.Shelf);
    co_await library.Save();
    settings.BooksAndShelvesColorsInitialized = true;
    co_await SaveSettings();
}

// ---------------------------------------------------------------- StorageManager members

QCoro::Task<void> StorageManager::InitializeStorage()
{
    co_await StorageStartup::InitializeStorage();
}

QCoro::Task<void> StorageManager::InitializeBooksAndShelvesColors()
{
    co_await StorageStartup::InitializeBooksAndShelvesColors();
}

DataMigrationEvent& StorageManager::DataMigrationProcessing()
{
    return StorageStartup::DataMigrationProcessing();
}

} // namespace Quillbeck::Vellix::Model::Storage
