/*
 * Wraps the SQLite C API in scope-bound objects: an open connection, its prepared statements and a
 * write transaction. A connection hands out statements, which keep a pointer back to it so that a
 * failed bind or step is reported through it. Such failures end in Fail, which sorts the result
 * code with KindOf and throws a DatabaseException that carries SQLite's own message. A statement
 * is bound, stepped until Step returns false, and reset before it is bound again. The connection
 * has to outlive the statements and transactions that use it.
 */
#include "Model/Storage/SqliteConnection.h"

#include "Model/Storage/DatabaseException.h"

#include <QDir>
#include <QStandardPaths>

#include <sqlite3.h>

#include <cstring>
#include <mutex>

namespace Quillbeck::Vellix::Model::Storage {

namespace {

// SQLite's folder for temporary files is process-wide and may only be set before any
// connection uses it, so it is set once rather than at every connection.
void SetTemporaryFolderOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        const QString temp = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
        // Leaving early still counts as done for call_once: a folder that can't be made is not
        // tried again, and SQLite goes on with its own choice.
        if (temp.isEmpty() || !QDir().mkpath(temp))
            return;
        const QByteArray utf8 = QDir::toNativeSeparators(temp).toUtf8();
        // SQLite expects this string to come from its own allocator. It is kept for the life of
        // the process.
        sqlite3_temp_directory = sqlite3_mprintf("%s", utf8.constData());
    });
}

DatabaseException::Kind KindOf(int code, const char* message)
{
    // An extended code carries its primary code in the low byte: 517 (SQLITE_BUSY_SNAPSHOT) & 0xff
    // is 5, which is SQLITE_BUSY.
    switch (code & 0xff) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        return DatabaseException::Kind::NotADatabase;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return DatabaseException::Kind::Busy;
    default:
        break;
    }
    // SQLite has no result code for a missing table, just the general SQLITE_ERROR, so the message
    // text decides.
    if (message && std::strstr(message, "no such table"))
        return DatabaseException::Kind::MissingTable;
    return DatabaseException::Kind::Other;
}

} // namespace

SqliteConnection::SqliteConnection(const QString& path, int busyTimeoutMs) : _path(path)
{
    SetTemporaryFolderOnce();
    const QByteArray file = QDir::toNativeSeparators(path).toUtf8();
    // SQLITE_OPEN_NOMUTEX turns off SQLite's locking inside the connection, so two threads must
    // not use one connection at the same time.
    const int rc = sqlite3_open_v2(file.constData(), &_db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open usually still yields a handle. Its message is copied before the close
        // frees it, and the close is done here because the destructor does not run when the
        // constructor throws.
        const std::string message = _db ? sqlite3_errmsg(_db) : sqlite3_errstr(rc);
        sqlite3_close_v2(_db);
        _db = nullptr;
        throw DatabaseException(KindOf(rc, message.c_str()), rc,
                                "Can't open the books database " + path.toStdString() + ": " + message);
    }
    sqlite3_extended_result_codes(_db, 1);
    sqlite3_busy_timeout(_db, busyTimeoutMs);
}

SqliteConnection::~SqliteConnection()
{
    if (_db)
        sqlite3_close_v2(_db);
}

void SqliteConnection::Fail(int code, const char* doing) const
{
    const char* message = sqlite3_errmsg(_db);
    const auto kind = KindOf(code, message);
    std::string text;
    switch (kind) {
    case DatabaseException::Kind::NotADatabase:
        text = "The books database " + _path.toStdString() + " is not a readable SQLite database";
        break;
    case DatabaseException::Kind::Busy:
        text = "The books database is locked by another connection";
        break;
    case DatabaseException::Kind::MissingTable:
        text = "The books database has no books table";
        break;
    default:
        text = "The books database failed";
        break;
    }
    text += std::string(" while ") + doing + " (" + message + ")";
    throw DatabaseException(kind, code, text);
}

void SqliteConnection::Execute(const char* sql)
{
    char* error = nullptr;
    const int rc = sqlite3_exec(_db, sql, nullptr, nullptr, &error);
    // The separate copy of the message can go at once, because Fail reads the text from the
    // connection.
    sqlite3_free(error);
    if (rc != SQLITE_OK)
        Fail(rc, "executing a statement");
}

SqliteStatement SqliteConnection::Prepare(std::string_view sql)
{
    sqlite3_stmt* stmt = nullptr;
    // The length is passed because a string_view need not end in a zero. Anything after the first
    // statement in the text is ignored.
    const int rc = sqlite3_prepare_v2(_db, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        Fail(rc, "preparing a statement");
    }
    return SqliteStatement(*this, stmt);
}

int64_t SqliteConnection::QueryInt(const char* sql)
{
    // No row and a NULL value both come back as 0, so the caller can't tell them from a stored 0.
    auto stmt = Prepare(sql);
    if (!stmt.Step())
        return 0;
    return stmt.Int(0);
}

int SqliteConnection::Changes() const
{
    return sqlite3_changes(_db);
}

// The source is left with a null handle, so the statement is finalised once, by the new owner.
SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : _connection(other._connection), _stmt(std::exchange(other._stmt, nullptr))
{
}

SqliteStatement::~SqliteStatement()
{
    if (_stmt)
        sqlite3_finalize(_stmt);
}

void SqliteStatement::BindNull(int index)
{
    if (const int rc = sqlite3_bind_null(_stmt, index); rc != SQLITE_OK)
        _connection->Fail(rc, "binding a value");
}

void SqliteStatement::BindInt(int index, int64_t value)
{
    if (const int rc = sqlite3_bind_int64(_stmt, index, value); rc != SQLITE_OK)
        _connection->Fail(rc, "binding a value");
}

void SqliteStatement::BindDouble(int index, double value)
{
    if (const int rc = sqlite3_bind_double(_stmt, index, value); rc != SQLITE_OK)
        _connection->Fail(rc, "binding a value");
}

void SqliteStatement::BindText(int index, const QString& text)
{
    if (text.isNull())
        BindNull(index);
    else
        BindUtf8(index, text.toUtf8());
}

void SqliteStatement::BindUtf8(int index, const QByteArray& utf8)
{
    // SQLITE_TRANSIENT makes SQLite copy the bytes now; BindText passes a temporary that is gone
    // when this returns. An empty array binds an empty text, not NULL.
    const int rc = sqlite3_bind_text64(_stmt, index, utf8.constData(), static_cast<sqlite3_uint64>(utf8.size()),
                                       SQLITE_TRANSIENT, SQLITE_UTF8);
    if (rc != SQLITE_OK)
        _connection->Fail(rc, "binding a value");
}

bool SqliteStatement::Step()
{
    const int rc = sqlite3_step(_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Fail does not return, so no value is needed after it.
    _connection->Fail(rc, "running a statement");
}

void SqliteStatement::Reset()
{
    // A reset alone keeps the bound values, which would then leak into the next run for a
    // parameter that is not bound again. The code it returns repeats the error of the last step,
    // which Step has already thrown.
    sqlite3_reset(_stmt);
    sqlite3_clear_bindings(_stmt);
}

bool SqliteStatement::IsNull(int column) const
{
    // Ask this before reading the column as another type: after a conversion SQLite no longer
    // defines the reported type.
    return sqlite3_column_type(_stmt, column) == SQLITE_NULL;
}

int64_t SqliteStatement::Int(int column) const
{
    // NULL reads as 0 here and in Double, so use IsNull where the difference matters.
    return sqlite3_column_int64(_stmt, column);
}

double SqliteStatement::Double(int column) const
{
    return sqlite3_column_double(_stmt, column);
}

QString SqliteStatement::Text(int column) const
{
    // The text is fetched before its size, because this call may convert the value and the byte
    // count has to be that of the converted text.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(_stmt, column));
    if (!text)
        return QString();
    const int size = sqlite3_column_bytes(_stmt, column);
    // An empty text is not a missing one.
    return size == 0 ? QStringLiteral("") : QString::fromUtf8(text, size);
}

std::string_view SqliteStatement::Utf8(int column) const
{
    // The view points into SQLite's memory and holds until the next Step, Reset or the end of the
    // statement. Copy it to keep it longer.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(_stmt, column));
    if (!text)
        return {};
    return {text, static_cast<size_t>(sqlite3_column_bytes(_stmt, column))};
}

SqliteTransaction::SqliteTransaction(SqliteConnection& connection) : _connection(connection)
{
    // IMMEDIATE takes the write lock at the start, so a busy database fails here rather than
    // halfway through the changes. Transactions of this kind do not nest.
    _connection.Execute("BEGIN IMMEDIATE");
}

SqliteTransaction::~SqliteTransaction()
{
    // Calls SQLite directly and ignores the result: Execute would throw, and an exception leaving
    // a destructor ends the process.
    if (!_done)
        sqlite3_exec(_connection.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void SqliteTransaction::Commit()
{
    _connection.Execute("COMMIT");
    // Set after COMMIT has succeeded; if it throws, the flag stays false and the destructor rolls
    // back.
    _done = true;
}

} // namespace Quillbeck::Vellix::Model::Storage
