/*
 * Stores book rows in one SQLite table, with each operation opening its own connection and sharing
 * only the path. The SQL is generated from a single column list, and an enum in the same order
 * gives the positions used to bind and read values. Writes pass through one binding routine and
 * reads through one validating routine, which are mirror images of each other. The table has to be
 * created before rows are saved or read. Reading the whole table skips rows that fail validation,
 * while reading a single book throws.
 */
#include "Model/Storage/BooksDatabase.h"

#include "Model/Storage/DatabaseException.h"
#include "Model/Storage/DateTicks.h"
#include "Model/Storage/SqliteConnection.h"

#include <QDir>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>

#include <sqlite3.h>

#include <string>

Q_LOGGING_CATEGORY(lcBooksDb, "vellix.storage.books")

namespace Quillbeck::Vellix::Model::Storage {

namespace {

// The table's columns, in the record's declaration order. Every statement below is
// built from this list, so the order of the binds and reads is the order here.
const std::vector<std::pair<const char*, const char*>> kColumns = {
    {"Id", "varchar(36)"},
    {"DateCreate", "bigint"},
    {"DateLastRead", "bigint"},
    {"FileName", "varchar"},
    {"FriendlyName", "varchar"},
    {"FullPath", "varchar"},
    {"CurrentPage", "integer"},
    {"PageCount", "integer"},
    {"IsMangaSet", "integer"},
    {"IsManga", "integer"},
    {"ScrollOffsetX", "float"},
    {"ScrollOffsetY", "float"},
    {"Color", "varchar"},
    {"FolderId", "varchar(36)"},
    {"Status", "integer"},
    {"Type", "integer"},
    {"HasThumbnail", "integer"},
    {"HasLargeThumbnail", "integer"},
    {"HasWideThumbnail", "integer"},
    {"FailedThumbnailCount", "integer"},
    {"IsPortrait", "integer"},
    {"IsIsolatedFile", "integer"},
    {"IsRemote", "integer"},
    {"IsDownloading", "integer"},
    {"IsDownloaded", "integer"},
    {"FolderType", "integer"},
    {"IsCopiedLocally", "integer"},
    {"TotalBytes", "integer"},
    {"IsFavorite", "integer"},
    {"IsHidden", "integer"},
    {"IsAvailableInKidsCorner", "integer"},
    {"LocalSaveDate", "bigint"},
    {"SyncSize", "integer"},
};

// Zero-based positions in kColumns, so both lists must keep the same order. A new column needs an
// entry at the same place in each, plus a line in BindRow and in ReadRow; otherwise later values
// land in the wrong columns.
enum Column {
    cId, cDateCreate, cDateLastRead, cFileName, cFriendlyName, cFullPath, cCurrentPage, cPageCount,
    cIsMangaSet, cIsManga, cScrollOffsetX, cScrollOffsetY, cColor, cFolderId, cStatus, cType,
    cHasThumbnail, cHasLargeThumbnail, cHasWideThumbnail, cFailedThumbnailCount, cIsPortrait,
    cIsIsolatedFile, cIsRemote, cIsDownloading, cIsDownloaded, cFolderType, cIsCopiedLocally,
    cTotalBytes, cIsFavorite, cIsHidden, cIsAvailableInKidsCorner, cLocalSaveDate, cSyncSize,
    cCount
};

// Naming the columns instead of selecting * fixes the result order. Columns added later by ALTER
// TABLE sit at the end of the physical table, wherever they stand in kColumns.
std::string ColumnList()
{
    std::string list;
    for (const auto& [name, type] : kColumns) {
        if (!list.empty())
            list += ", ";
        list += '"';
        list += name;
        list += '"';
    }
    return list;
}

// The first entry of kColumns becomes the primary key, so Id must stay first. The upsert depends
// on that key to find the row it replaces.
const std::string& CreateTableSql()
{
    static const std::string sql = [] {
        std::string s = "CREATE TABLE IF NOT EXISTS \"Book\"(";
        bool first = true;
        for (const auto& [name, type] : kColumns) {
            s += first ? "\n" : ",\n";
            s += '"';
            s += name;
            s += "\" ";
            s += type;
            if (first)
                s += " primary key not null";
            first = false;
        }
        s += ")";
        return s;
    }();
    return sql;
}

// OR REPLACE deletes the row with the same Id and inserts a new one, so nothing of the old row
// survives. Every column is therefore listed and must be bound, with one placeholder for each of
// the 33 entries.
const std::string& UpsertSql()
{
    static const std::string sql = [] {
        std::string s = "INSERT OR REPLACE INTO \"Book\" (" + ColumnList() + ") VALUES (";
        for (size_t i = 0; i < kColumns.size(); ++i)
            s += i ? ", ?" : "?";
        s += ")";
        return s;
    }();
    return sql;
}

const std::string& SelectAllSql()
{
    static const std::string sql = "SELECT " + ColumnList() + " FROM \"Book\"";
    return sql;
}

// Extends the select-all statement, so ReadRow can use the same column positions for both.
const std::string& SelectOneSql()
{
    static const std::string sql = SelectAllSql() + " WHERE \"Id\" = ?";
    return sql;
}

constexpr const char* kDeleteOneSql = "DELETE FROM \"Book\" WHERE \"Id\" = ?";
constexpr const char* kDeleteAllSql = "DELETE FROM \"Book\"";
constexpr const char* kCountSql = "SELECT COUNT(*) FROM \"Book\"";
constexpr const char* kTableInfoSql = "PRAGMA table_info(\"Book\")";
constexpr const char* kUserVersionSql = "PRAGMA user_version";

// Saving, lookup and deletion all go through this one spelling. SQLite compares text
// case-sensitively by default, so a differently written id would match no row.
QByteArray GuidText(const QUuid& id)
{
    // Lower-case, 36 characters, as the file has always held them.
    return id.toByteArray(QUuid::WithoutBraces);
}

// DateCreate has no NULL form here: an invalid date is written as 0, and ReadRow turns 0 back into
// an invalid date.
void BindDate(SqliteStatement& stmt, int index, const QDateTime& value, int64_t storedTicks)
{
    // The empty record's date is the minimum date, tick 0.
    stmt.BindInt(index, value.isValid() ? DateTicks::FromDateTime(value, storedTicks) : 0);
}

// Here a missing or invalid date becomes NULL, which OptionalDate reads back as no value.
void BindOptionalDate(SqliteStatement& stmt, int index, const std::optional<QDateTime>& value, int64_t storedTicks)
{
    if (value && value->isValid())
        stmt.BindInt(index, DateTicks::FromDateTime(*value, storedTicks));
    else
        stmt.BindNull(index);
}

void BindRow(SqliteStatement& stmt, const BookRow& row)
{
    // SQLite numbers parameters from 1 but result columns from 0. cStatus is 14, so it binds as
    // parameter 15 and is read as column 14.
    auto p = [](Column c) { return static_cast<int>(c) + 1; };
    stmt.BindUtf8(p(cId), GuidText(row.Id));
    BindDate(stmt, p(cDateCreate), row.DateCreate, row.DateCreateTicks);
    BindOptionalDate(stmt, p(cDateLastRead), row.DateLastRead, row.DateLastReadTicks);
    stmt.BindText(p(cFileName), row.FileName);
    stmt.BindText(p(cFriendlyName), row.FriendlyName);
    stmt.BindText(p(cFullPath), row.FullPath);
    stmt.BindInt(p(cCurrentPage), row.CurrentPage);
    stmt.BindInt(p(cPageCount), row.PageCount);
    stmt.BindInt(p(cIsMangaSet), row.IsMangaSet);
    stmt.BindInt(p(cIsManga), row.IsManga);
    stmt.BindDouble(p(cScrollOffsetX), row.ScrollOffsetX);
    stmt.BindDouble(p(cScrollOffsetY), row.ScrollOffsetY);
    stmt.BindText(p(cColor), row.Color);
    stmt.BindUtf8(p(cFolderId), GuidText(row.FolderId));
    if (row.Status)
        stmt.BindInt(p(cStatus), static_cast<int>(*row.Status));
    else
        stmt.BindNull(p(cStatus));
    stmt.BindInt(p(cType), static_cast<int>(row.Type));
    stmt.BindInt(p(cHasThumbnail), row.HasThumbnail);
    stmt.BindInt(p(cHasLargeThumbnail), row.HasLargeThumbnail);
    stmt.BindInt(p(cHasWideThumbnail), row.HasWideThumbnail);
    stmt.BindInt(p(cFailedThumbnailCount), row.FailedThumbnailCount);
    stmt.BindInt(p(cIsPortrait), row.IsPortrait);
    stmt.BindInt(p(cIsIsolatedFile), row.IsIsolatedFile);
    stmt.BindInt(p(cIsRemote), row.IsRemote);
    stmt.BindInt(p(cIsDownloading), row.IsDownloading);
    stmt.BindInt(p(cIsDownloaded), row.IsDownloaded);
    stmt.BindInt(p(cFolderType), static_cast<int>(row.FolderType));
    stmt.BindInt(p(cIsCopiedLocally), row.IsCopiedLocally);
    stmt.BindInt(p(cTotalBytes), row.TotalBytes);
    stmt.BindInt(p(cIsFavorite), row.IsFavorite);
    stmt.BindInt(p(cIsHidden), row.IsHidden);
    stmt.BindInt(p(cIsAvailableInKidsCorner), row.IsAvailableInKidsCorner);
    BindOptionalDate(stmt, p(cLocalSaveDate), row.LocalSaveDate, row.LocalSaveDateTicks);
    if (row.SyncSize)
        stmt.BindInt(p(cSyncSize), *row.SyncSize);
    else
        stmt.BindNull(p(cSyncSize));
}

// QUuid::fromString returns a null id for malformed text as well as for the empty GUID, so
// ReadGuid compares the text itself to tell the two apart.
constexpr std::string_view kEmptyGuid = "00000000-0000-0000-0000-000000000000";

// An empty or NULL text is the empty GUID; anything else must parse.
bool ReadGuid(std::string_view text, QUuid& out)
{
    if (text.empty()) {
        out = QUuid();
        return true;
    }
    out = QUuid::fromString(QLatin1StringView(text.data(), static_cast<qsizetype>(text.size())));
    if (!out.isNull())
        return true;
    return text.size() == kEmptyGuid.size() && text == kEmptyGuid;
}

int32_t Int32(const SqliteStatement& stmt, Column c)
{
    return static_cast<int32_t>(stmt.Int(c));
}

bool Bool(const SqliteStatement& stmt, Column c)
{
    return stmt.Int(c) != 0;
}

std::optional<QDateTime> OptionalDate(const SqliteStatement& stmt, Column c)
{
    if (stmt.IsNull(c))
        return std::nullopt;
    return DateTicks::ToDateTime(stmt.Int(c));
}

// Reads the current row; false (with the reason) for a row whose values do not read.
bool ReadRow(const SqliteStatement& stmt, BookRow& row, const char*& reason)
{
    // NULL is refused for Id before ReadGuid is asked, because ReadGuid would accept it as the
    // empty GUID. FolderId has no such check, so a book without a folder still reads.
    if (stmt.IsNull(cId) || !ReadGuid(stmt.Utf8(cId), row.Id)) {
        reason = "its Id is not a GUID";
        return false;
    }
    if (!ReadGuid(stmt.Utf8(cFolderId), row.FolderId)) {
        reason = "its FolderId is not a GUID";
        return false;
    }
    // The numbers are checked before they are cast, so a value the IsDefined functions reject
    // never reaches a row. On failure the row may already hold its ids, and the callers drop it.
    const int64_t type = stmt.Int(cType);
    const int64_t folderType = stmt.Int(cFolderType);
    if (!IsDefinedBookType(type) || !IsDefinedFolderType(folderType)) {
        reason = "its Type or FolderType is out of range";
        return false;
    }
    // A NULL status is valid and leaves the field unset; only a number that is present can be out
    // of range.
    if (!stmt.IsNull(cStatus)) {
        const int64_t status = stmt.Int(cStatus);
        if (!IsDefinedBookStatus(status)) {
            reason = "its Status is out of range";
            return false;
        }
        row.Status = static_cast<BookStatus>(status);
    }
    row.Type = static_cast<BookType>(type);
    row.FolderType = static_cast<Model::FolderType>(folderType);
    const int64_t created = stmt.Int(cDateCreate);
    row.DateCreate = created == 0 ? QDateTime() : DateTicks::ToDateTime(created);
    // The number is kept as read, beside the converted date, so that saving the row again can hand
    // it to BindDate.
    row.DateCreateTicks = created;
    row.DateLastRead = OptionalDate(stmt, cDateLastRead);
    row.DateLastReadTicks = stmt.IsNull(cDateLastRead) ? 0 : stmt.Int(cDateLastRead);
    row.FileName = stmt.Text(cFileName);
    row.FriendlyName = stmt.Text(cFriendlyName);
    row.FullPath = stmt.Text(cFullPath);
    row.CurrentPage = Int32(stmt, cCurrentPage);
    row.PageCount = Int32(stmt, cPageCount);
    row.IsMangaSet = Bool(stmt, cIsMangaSet);
    row.IsManga = Bool(stmt, cIsManga);
    row.ScrollOffsetX = stmt.Double(cScrollOffsetX);
    row.ScrollOffsetY = stmt.Double(cScrollOffsetY);
    row.Color = stmt.Text(cColor);
    row.HasThumbnail = Bool(stmt, cHasThumbnail);
    row.HasLargeThumbnail = Bool(stmt, cHasLargeThumbnail);
    row.HasWideThumbnail = Bool(stmt, cHasWideThumbnail);
    row.FailedThumbnailCount = Int32(stmt, cFailedThumbnailCount);
    row.IsPortrait = Bool(stmt, cIsPortrait);
    row.IsIsolatedFile = Bool(stmt, cIsIsolatedFile);
    row.IsRemote = Bool(stmt, cIsRemote);
    row.IsDownloading = Bool(stmt, cIsDownloading);
    row.IsDownloaded = Bool(stmt, cIsDownloaded);
    row.IsCopiedLocally = Bool(stmt, cIsCopiedLocally);
    row.TotalBytes = Int32(stmt, cTotalBytes);
    row.IsFavorite = Bool(stmt, cIsFavorite);
    row.IsHidden = Bool(stmt, cIsHidden);
    row.IsAvailableInKidsCorner = Bool(stmt, cIsAvailableInKidsCorner);
    row.LocalSaveDate = OptionalDate(stmt, cLocalSaveDate);
    row.LocalSaveDateTicks = stmt.IsNull(cLocalSaveDate) ? 0 : stmt.Int(cLocalSaveDate);
    // Left untouched when NULL, as Status is, so the caller must pass a freshly constructed row.
    if (!stmt.IsNull(cSyncSize))
        row.SyncSize = Int32(stmt, cSyncSize);
    return true;
}

SqliteConnection Open(const QString& path)
{
    return SqliteConnection(path, BooksDatabase::BusyTimeoutMs);
}

} // namespace

const std::vector<std::pair<const char*, const char*>>& BooksDatabase::Columns()
{
    return kColumns;
}

QString BooksDatabase::DefaultPath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    // SQLite can create a missing database file but not the folder that holds it.
    QDir().mkpath(folder);
    return folder + QLatin1Char('/') + QLatin1String(FileName);
}

void BooksDatabase::SaveOnce(const BookRow& row) const
{
    // The order of these locals matters: they are destroyed in reverse, so the statement goes
    // first, then the transaction, then the connection they both use. Leaving before Commit, as
    // when Step throws, keeps the previous row.
    auto db = Open(_path);
    SqliteTransaction transaction(db);
    auto stmt = db.Prepare(UpsertSql());
    BindRow(stmt, row);
    stmt.Step();
    transaction.Commit();
}

// Tries at most twice. A file that is not a database or a missing table is passed on at once,
// since a repeat would meet the same state. After any other DatabaseException the second attempt
// runs outside the try block, so its error reaches the caller.
void BooksDatabase::Save(const BookRow& row) const
{
    try {
        SaveOnce(row);
        return;
    } catch (const DatabaseException& error) {
        // The transaction was rolled back: the previous row is still there.
        if (error.ErrorKind == DatabaseException::Kind::NotADatabase
            || error.ErrorKind == DatabaseException::Kind::MissingTable)
            throw;
        qCInfo(lcBooksDb) << "Saving a book failed once, trying again:" << error.what();
    }
    SaveOnce(row);
}

// All rows go into one transaction: either every row is stored or, if one fails, none is. It also
// saves a commit for each row. Unlike Save, it does not try again.
void BooksDatabase::SaveAll(const std::vector<BookRow>& rows) const
{
    auto db = Open(_path);
    SqliteTransaction transaction(db);
    auto stmt = db.Prepare(UpsertSql());
    for (const auto& row : rows) {
        BindRow(stmt, row);
        stmt.Step();
        // SQLite refuses new bindings on a statement that has been stepped and not reset, so the
        // next row could not be bound without this.
        stmt.Reset();
    }
    transaction.Commit();
}

BooksDatabase::ReadResult BooksDatabase::ReadAll() const
{
    ReadResult result;
    auto db = Open(_path);
    // The count only sizes the vector, so a failure here is read as 0 and not reported. If the
    // table itself is missing, preparing the select below raises the error.
    const int64_t count = [&] {
        try {
            return db.QueryInt(kCountSql);
        } catch (const DatabaseException&) {
            return int64_t(0);
        }
    }();
    result.Rows.reserve(static_cast<size_t>(std::max<int64_t>(count, 0)));
    auto stmt = db.Prepare(SelectAllSql());
    while (stmt.Step()) {
        // Declared inside the loop so that each row starts from defaults. ReadRow does not assign
        // Status or SyncSize for NULL columns, and a reused object would carry over the previous
        // book's values.
        BookRow row;
        const char* reason = nullptr;
        if (ReadRow(stmt, row, reason)) {
            result.Rows.push_back(std::move(row));
        } else {
            // One bad row does not stop the load: it is counted and logged, and stays in the
            // table.
            ++result.Skipped;
            qCWarning(lcBooksDb).noquote() << "Skipped the book row" << QString::fromUtf8(stmt.Utf8(cId).data(), stmt.Utf8(cId).size())
                                           << "because" << reason;
        }
    }
    return result;
}

// Throws in both failing cases, with NotFound when no row has the id and Other when the row exists
// but does not validate, so callers can tell a missing book from a damaged one.
BookRow BooksDatabase::Read(const QUuid& id) const
{
    auto db = Open(_path);
    auto stmt = db.Prepare(SelectOneSql());
    stmt.BindUtf8(1, GuidText(id));
    if (stmt.Step()) {
        BookRow row;
        const char* reason = nullptr;
        if (ReadRow(stmt, row, reason))
            return row;
        throw DatabaseException(DatabaseException::Kind::Other, 0,
                                "The stored book " + GuidText(id).toStdString() + " does not read: " + reason);
    }
    throw DatabaseException(DatabaseException::Kind::NotFound, 0,
                            "No book with the id " + GuidText(id).toStdString() + " is stored");
}

// An id that is not stored deletes nothing and is not an error. With no explicit transaction,
// SQLite commits the single statement by itself.
void BooksDatabase::Remove(const QUuid& id) const
{
    auto db = Open(_path);
    auto stmt = db.Prepare(kDeleteOneSql);
    stmt.BindUtf8(1, GuidText(id));
    stmt.Step();
}

// Empties the table but keeps its columns and the database's user_version.
void BooksDatabase::RemoveAll() const
{
    auto db = Open(_path);
    db.Execute(kDeleteAllSql);
}

// Counts every stored row, including those ReadAll would skip, so it can exceed the number of rows
// ReadAll returns.
int64_t BooksDatabase::Count() const
{
    auto db = Open(_path);
    return db.QueryInt(kCountSql);
}

// Can be run again on an existing database. IF NOT EXISTS leaves an older table as it is, so the
// loop afterwards adds each column of kColumns that the table lacks.
void BooksDatabase::CreateTable() const
{
    auto db = Open(_path);
    db.Execute(CreateTableSql().c_str());
    QSet<QString> present;
    {
        // Field 1 of a table_info row is the column's name. The enclosing block ends this
        // statement's life before the table is altered.
        auto info = db.Prepare(kTableInfoSql);
        while (info.Step())
            present.insert(info.Text(1));
    }
    for (const auto& [name, type] : kColumns) {
        if (present.contains(QString::fromLatin1(name)))
            continue;
        // No default is given, so rows already in the table hold NULL in the new column.
        const std::string sql = std::string("ALTER TABLE \"Book\" ADD COLUMN \"") + name + "\" " + type;
        db.Execute(sql.c_str());
    }
}

// SQLite keeps this integer in the database header for the application's own use; it is 0 in a new
// file.
int BooksDatabase::UserVersion() const
{
    auto db = Open(_path);
    return static_cast<int>(db.QueryInt(kUserVersionSql));
}

void BooksDatabase::SetUserVersion(int version) const
{
    auto db = Open(_path);
    const std::string sql = "PRAGMA user_version = " + std::to_string(version);
    db.Execute(sql.c_str());
}

void BooksDatabase::AddColumn(const QString& name, const QString& declaredType) const
{
    // Names and types cannot be bound as parameters either, so both must match these patterns
    // before they enter the SQL. "varchar(36)" and "bigint" pass, while "varchar (36)" fails
    // because of the space.
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    static const QRegularExpression type(QStringLiteral("^[A-Za-z]+(\\([0-9]+\\))?$"));
    if (!identifier.match(name).hasMatch() || !type.match(declaredType).hasMatch())
        throw Framework::Utils::ArgumentException("column name or type is not valid");
    // There is no check for an existing column as in CreateTable, so adding a name the table
    // already has makes SQLite report an error.
    auto db = Open(_path);
    const QByteArray sql = QStringLiteral("ALTER TABLE \"Book\" ADD COLUMN %1 %2;").arg(name, declaredType).toUtf8();
    db.Execute(sql.constData());
}

} // namespace Quillbeck::Vellix::Model::Storage
