/*
 * Brings the data folder into a usable state at start-up. It first proves that the folder can be
 * written, then checks the database file and replaces a damaged or lost one, creates the table,
 * imports the old per-book files, upgrades the schema and rewrites OneDrive identifiers. Flags in
 * the settings mark the one-time steps, and each is saved after its step, so an interrupted step
 * runs again at the next start. Blocking work goes to the pool, while the notices and the
 * cannot-save state are set in the coroutines for the user interface to read. Colouring the tree
 * is a separate call that relies on the cannot-save state set here.
 */
#include "Model/Storage/StorageStartup.h"

#include "Framework/Utils/Exceptions.h"
#include "Framework/Utils/ThreadHelper.h"
#include "Model/Helpers/ColorsManager.h"
#include "Model/Library.h"
#include "Model/Settings.h"
#include "Model/Shelf.h"
#include "Model/Storage/AtomicFileWriter.h"
#include "Model/Storage/BookRow.h"
#include "Model/Storage/BooksDatabase.h"
#include "Model/Storage/DatabaseException.h"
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
#include <QUuid>

#include <cstdio>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcStartup, "vellix.storage.startup")

namespace Quillbeck::Vellix::Model::Storage {

using namespace Framework::Utils;

namespace {

// What one file of the local folder became during the import.
void ImportFile(const QString& path, const QString& databasePath, const QString& thumbnailsFolder)
{
    const QString name = QFileInfo(path).fileName();
    // Names that start with an underscore, such as "_library.xml", are not books and stay in
    // place.
    if (!name.startsWith(QLatin1Char('_')) && path.endsWith(QLatin1String("xml"))) {
        BookPtr book = LegacyBookFiles::Read(path);
        // A file that yields no book is neither stored nor deleted.
        if (book) {
            BooksDatabase(databasePath).Save(BookRow::FromBook(*book));
            // Deleted after the row is stored, so a failed save throws first and leaves the file
            // as the one copy of the book.
            if (!QFile::remove(path))
                qCWarning(lcStartup) << "Imported" << name << "but could not delete it";
        }
    }
    if (path.endsWith(QLatin1String(".jpg"))) {
        const QString target = thumbnailsFolder + QLatin1Char('/') + name;
        // QFile::rename does not overwrite, so an older thumbnail of the same name has to go
        // first.
        QFile::remove(target);
        if (!QFile::rename(path, target))
            qCWarning(lcStartup) << "Could not move" << name << "into the thumbnails folder";
    }
}

QStringList FilesOf(const QString& folder)
{
    QStringList files;
    // Looks at this folder alone, not at subfolders. The list is complete before the import
    // starts, so moving and deleting files does not disturb the loop over it.
    for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name))
        files << info.filePath();
    return files;
}

// The files SQLite keeps beside a database; a journal left beside a new database would be
// played back into it.
const char* const DatabaseCompanions[] = {"-journal", "-wal", "-shm"};

StorageStartup::Notices& NoticeState()
{
    static StorageStartup::Notices notices;
    return notices;
}

bool& CannotSaveState()
{
    static bool cannotSave = false;
    return cannotSave;
}

quint32 BigEndian(const QByteArray& bytes, int offset, int size)
{
    // Each step shifts the value by one byte and adds the next: the bytes 0x10 0x00 give 0x10,
    // then 0x1000, which is 4096. Four bytes fill the result, and the caller makes sure that
    // offset + size lies within the array.
    quint32 value = 0;
    for (int i = 0; i < size; ++i)
        value = (value << 8) | static_cast<unsigned char>(bytes[offset + i]);
    return value;
}

// Whether the header's own count of pages says the file was cut short.
bool IsCutShort(const QByteArray& header, qint64 fileSize)
{
    // The SQLite header is 100 bytes long, so a shorter file can't hold a database.
    if (header.size() < 100)
        return true;
    // The page size is a two-byte field, too small for 65536, which the format therefore writes as
    // 1.
    quint32 pageSize = BigEndian(header, 16, 2);
    if (pageSize == 1)
        pageSize = 65536;
    // The count is trusted only while the change counter and its "valid for" stamp agree.
    const bool countValid = BigEndian(header, 24, 4) == BigEndian(header, 92, 4);
    const quint32 pages = BigEndian(header, 28, 4);
    // With 4096-byte pages and a count of 10, a file below 40960 bytes is cut short; a longer one
    // passes. The product is taken in 64 bits, because 1048576 such pages make 4 GiB, which would
    // wrap to 0 in 32 bits.
    return countValid && pages > 0 && fileSize < qint64(pages) * pageSize;
}

} // namespace

StorageStartup::Notices StorageStartup::TakeNotices()
{
    // Hands over the notices and leaves empty ones, so the same message is not shown twice.
    return std::exchange(NoticeState(), Notices{});
}

bool StorageStartup::CannotSave()
{
    // Unlike the notices, this is not cleared by reading; it holds until the next
    // InitializeStorage probes the folder again.
    return CannotSaveState();
}

StorageStartup::DatabaseState StorageStartup::CheckDatabase(const QString& databasePath, bool initialized)
{
    // The cheap checks on size and header come first, and SQLite opens the file when they have
    // passed. The flag initialized tells a database that has not been set up yet from one that has
    // lost its content.
    const QFileInfo info(databasePath);
    if (!info.exists())
        return DatabaseState::Missing;
    // SQLite takes an empty file for a new database; once ours was made, it is a lost one.
    if (info.size() == 0)
        return initialized ? DatabaseState::Damaged : DatabaseState::Readable;
    QByteArray header;
    {
        // The block closes the file before SQLite opens it. On POSIX systems, closing a second
        // descriptor of the same file would drop the locks SQLite holds on it.
        QFile file(databasePath);
        // A file that can't be read is an error, not damage: reporting it as damaged would move
        // away a database that may be intact.
        if (!file.open(QIODevice::ReadOnly))
            throw IOException("Can't read the books database: " + file.errorString().toStdString());
        header = file.read(100);
    }
    // The length 16 is given because the signature includes its closing zero byte.
    if (!header.startsWith(QByteArray("SQLite format 3\0", 16)) || IsCutShort(header, info.size()))
        return DatabaseState::Damaged;
    try {
        SqliteConnection connection(databasePath, BooksDatabase::BusyTimeoutMs);
        {
            // The argument 1 stops the check at the first problem. A sound file gives a single row
            // with the text "ok".
            auto check = connection.Prepare("PRAGMA quick_check(1)");
            if (!check.Step() || check.Text(0) != QLatin1String("ok"))
                return DatabaseState::Damaged;
        }
        const auto tables = connection.QueryInt("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'Book'");
        // Before the first set-up a missing table is expected, and InitializeStorage creates it.
        // Afterwards it means that the books are gone.
        if (tables == 0 && initialized)
            return DatabaseState::Damaged;
    } catch (const DatabaseException& error) {
        if (error.ErrorKind == DatabaseException::Kind::NotADatabase)
            return DatabaseState::Damaged;
        // A busy database or another failure says nothing about damage, so it goes to the caller
        // and the file stays in place.
        throw;
    }
    return DatabaseState::Readable;
}

QString StorageStartup::MoveDatabaseAside(const QString& databasePath)
{
    // The database must be closed by now. Its main file goes first, as the new name decides the
    // names of the companions.
    const QString kept = AtomicFileWriter::MoveAside(databasePath);
    if (kept.isEmpty())
        throw IOException("Can't move the damaged books database " + databasePath.toStdString() + " aside");
    for (const char* companion : DatabaseCompanions) {
        const QString path = databasePath + QLatin1String(companion);
        if (!QFileInfo::exists(path))
            continue;
        // SQLite finds these files by name, so the suffix is kept: the "-wal" file goes to the
        // kept name plus "-wal" and still belongs to the old database.
        const QString target = kept + QLatin1String(companion);
        // A companion that can't be moved is deleted, and if that fails too the start stops,
        // because it must not lie beside the new database.
        if (std::rename(QFile::encodeName(path).constData(), QFile::encodeName(target).constData()) != 0
            && !QFile::remove(path))
            throw IOException("Can't move " + path.toStdString() + " away from the new books database");
    }
    return kept;
}

bool StorageStartup::CanWrite(const QString& folder)
{
    if (!QDir().mkpath(folder))
        return false;
    struct statvfs fs {};
    // If the query itself fails, the probe file below decides alone.
    if (::statvfs(QFile::encodeName(folder).constData(), &fs) == 0) {
        if (fs.f_flag & ST_RDONLY)
            return false;
        // f_bavail counts the blocks open to ordinary users, in units of f_frsize: 1000 blocks of
        // 4096 bytes are 4096000 bytes. Both are widened to 64 bits before they are multiplied.
        if (qint64(fs.f_bavail) * qint64(fs.f_frsize) < MinimumFreeBytes)
            return false;
    }
    // Permissions, quotas and size limits show only when a file is written.
    const QByteArray probe = QFile::encodeName(folder + QStringLiteral("/.write-probe-")
                                               + QUuid::createUuid().toString(QUuid::Id128));
    // The random name together with O_EXCL makes sure that no existing file is opened and then
    // deleted below.
    const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const QByteArray block(4096, '\0');
    // A short write counts as a failure, as it does when the disk fills up or a quota is reached.
    // The probe is closed and deleted in both cases.
    const bool written = ::write(fd, block.constData(), block.size()) == block.size();
    ::close(fd);
    ::unlink(probe.constData());
    return written;
}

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
    // Avoids a division by zero; with nothing to do, the work is complete.
    if (total <= 0)
        return 100;
    // The fraction is cut off, not rounded: 3 of 8 gives 37, and 100 is reached with the last
    // item.
    return static_cast<int>(static_cast<double>(processed) / static_cast<double>(total) * 100.0);
}

QString StorageStartup::GraphId(const QString& liveSdkPath)
{
    // Keeps what follows the last dot: "folder.a1.B2" becomes "B2". A text without a dot comes
    // back unchanged, so running this again on its own result does no harm.
    const qsizetype dot = liveSdkPath.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? liveSdkPath : liveSdkPath.mid(dot + 1);
}

void StorageStartup::ColorTree(Shelf& shelf)
{
    // A colour that is already set is kept, so a second pass over the tree fills gaps and does not
    // repaint shelves.
    if (shelf.Color.isEmpty())
        shelf.Color = Helpers::ColorsManager::GetColor();
    for (const auto& child : shelf.Shelves)
        if (child)
            ColorTree(*child);
    // Books take the colour of the shelf that holds them directly, replacing what they had.
    for (const auto& book : shelf.Books)
        if (book)
            book->Color = shelf.Color;
}

void StorageStartup::CreateTable(const QString& databasePath)
{
    const BooksDatabase db(databasePath);
    db.CreateTable();
    // A new table has the current layout, so it is stamped with the current version and
    // UpdateDatabaseVersion finds nothing to do.
    db.SetUserVersion(CurrentVersion);
}

void StorageStartup::UpdateDatabaseVersion(const QString& databasePath)
{
    SqliteConnection connection(databasePath, BooksDatabase::BusyTimeoutMs);
    for (;;) {
        // Read again on each round, so the loop ends when the stored version has reached the
        // current one.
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
            // Adding an existing column is an error in SQLite, so the columns are listed first;
            // field 1 of each row is the name. The block finalises the statement before the table
            // is altered.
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
    // Starts clean, so notices of an earlier run do not show up again.
    NoticeState() = Notices{};
    const QString folder = StorageManager::LocalFolderPath();
    auto probe = [folder] { return CanWrite(folder); };
    auto probeTask = ThreadHelper::RunOnPool(std::move(probe));
    CannotSaveState() = !co_await std::move(probeTask);
    if (CannotSaveState()) {
        // Every step below writes; the files stay exactly as they are until there is room.
        qCWarning(lcStartup) << "The data folder" << folder << "is full or read-only: nothing is written";
        NoticeState().CannotSave = true;
        co_return;
    }
    // This has to come before the table is created, or SQLite would work on a damaged file. It
    // releases the storage lock when it returns, which the import and the settings save below
    // need, since they take it themselves.
    co_await PrepareDatabase(databasePath);
    if (!settings.SQLiteInitialized) {
        auto create = [databasePath] { CreateTable(databasePath); };
        auto createTask = ThreadHelper::RunOnPool(std::move(create));
        co_await std::move(createTask);
        co_await MigrateXmlToSqlite();
        // Set after the import has gone through all files. If creating the table throws, the flag
        // stays false and the next start repeats both steps.
        settings.SQLiteInitialized = true;
        co_await SaveSettings();
    }
    // Runs at each start that can write, not just after an import; an up-to-date database costs
    // one query.
    auto upgrade = [databasePath] { UpdateDatabaseVersion(databasePath); };
    auto upgradeTask = ThreadHelper::RunOnPool(std::move(upgrade));
    co_await std::move(upgradeTask);
    if (!settings.GraphApiInitialized) {
        co_await MigrateLiveSDKToGraphApi();
        // Also reached when the rewriting failed, because MigrateLiveSDKToGraphApi logs its errors
        // instead of throwing them.
        settings.GraphApiInitialized = true;
        co_await SaveSettings();
    }
}

QCoro::Task<void> StorageStartup::PrepareDatabase(const QString& databasePath)
{
    // Held from the check to the new table, so no other storage work opens the file while it is
    // being moved or replaced.
    auto lock = co_await StorageManager::TakeOwnership();
    const bool initialized = Settings::Instance().SQLiteInitialized;
    auto check = [databasePath, initialized] { return CheckDatabase(databasePath, initialized); };
    auto checkTask = ThreadHelper::RunOnPool(std::move(check));
    const DatabaseState state = co_await std::move(checkTask);
    // A missing file before the first set-up is a new installation, which InitializeStorage
    // handles itself. A missing file after it falls through to the last branch and gets a new
    // table.
    if (state == DatabaseState::Readable || (state == DatabaseState::Missing && !initialized))
        co_return;
    if (state == DatabaseState::Damaged) {
        auto move = [databasePath] { return MoveDatabaseAside(databasePath); };
        auto moveTask = ThreadHelper::RunOnPool(std::move(move));
        const QString kept = co_await std::move(moveTask);
        qCWarning(lcStartup) << "The books database does not read: kept as" << kept << "and made anew";
        // Recorded for the damaged case alone, since there is a kept file to tell the user about.
        NoticeState().DatabaseReset = true;
        NoticeState().DatabaseKeptAs = kept;
    } else {
        qCWarning(lcStartup) << "The books database is gone: made anew";
    }
    // The refresh finds the books again and stores them in the new one.
    auto create = [databasePath] { CreateTable(databasePath); };
    auto createTask = ThreadHelper::RunOnPool(std::move(create));
    co_await std::move(createTask);
}

QCoro::Task<void> StorageStartup::MigrateXmlToSqlite()
{
    // One lock covers the whole import. Nothing inside the loop may call a member that takes it
    // again.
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
            // A lambda can't capture a structured binding by name before C++20, hence the copy
            // under the same name. Each file is a pool job of its own, so progress can be reported
            // between them.
            auto work = [file, databasePath, thumbnails = thumbnails] { ImportFile(file, databasePath, thumbnails); };
            auto import = ThreadHelper::RunOnPool(std::move(work));
            co_await std::move(import);
        } catch (const std::exception& e) {
            // The file stays where it is; the import runs once only.
            qCWarning(lcStartup) << "Could not import" << file << ":" << e.what();
        }
        // Failed files count too, so the progress still reaches 100.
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
                // The folders are changed in the loaded copy; nothing is written until SaveLibrary
                // below.
                folder.FullPath = GraphId(folder.FullPath);
                anyOneDrive = true;
            }
        if (!anyOneDrive)
            co_return;
        std::vector<BookPtr> oneDriveBooks;
        if (data->Shelf) {
            // The books of a loaded library carry just their ids. Their folder type and path come
            // from the rows, so this has to be done before the loop below can pick out the
            // OneDrive ones.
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
        // Raised after both saves have succeeded, so whoever handles it finds the new identifiers
        // in storage. With no OneDrive folder the function has returned before this.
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
    // Left for a start that can save the colours.
    if (settings.BooksAndShelvesColorsInitialized || CannotSave())
        co_return;
    Library& library = Library::Instance();
    // The tree has to be loaded before it is coloured, and saved before the flag is set. If either
    // throws, the flag stays false and the next start tries again, keeping the shelf colours
    // already stored.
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
    // These members forward to StorageStartup, so callers need to know StorageManager alone.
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
