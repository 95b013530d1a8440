#pragma once
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace Quillbeck::Vellix::Model::Storage {

class SqliteStatement;

// One open connection to a SQLite file, closed when it goes out of scope. Blocking: pool
// threads only. Every failure throws DatabaseException.
class SqliteConnection
{
public:
    // Opens for reading and writing, creating the file when missing, with the busy time-out.
    SqliteConnection(const QString& path, int busyTimeoutMs);
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    void Execute(const char* sql);
    SqliteStatement Prepare(std::string_view sql);
    int64_t QueryInt(const char* sql);
    int Changes() const;
    sqlite3* Handle() const { return _db; }
    const QString& Path() const { return _path; }

    // Throws the failure that `code` stands for, with the connection's message.
    [[noreturn]] void Fail(int code, const char* doing) const;

private:
    sqlite3* _db = nullptr;
    QString _path;
};

// A prepared statement, finalised when it goes out of scope. Parameters count from 1,
// columns from 0.
class SqliteStatement
{
public:
    SqliteStatement(SqliteConnection& connection, sqlite3_stmt* statement) : _connection(&connection), _stmt(statement) {}
    SqliteStatement(SqliteStatement&& other) noexcept;
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;
    SqliteStatement& operator=(SqliteStatement&&) = delete;

    void BindNull(int index);
    void BindInt(int index, int64_t value);
    void BindDouble(int index, double value);
    // A null text binds NULL.
    void BindText(int index, const QString& text);
    void BindUtf8(int index, const QByteArray& utf8);

    // True while there is a row; false once done.
    bool Step();
    void Reset();

    bool IsNull(int column) const;
    int64_t Int(int column) const;
    double Double(int column) const;
    // NULL reads as a null text.
    QString Text(int column) const;
    // The raw bytes of a text column; empty for NULL.
    std::string_view Utf8(int column) const;

private:
    SqliteConnection* _connection;
    sqlite3_stmt* _stmt;
};

// BEGIN IMMEDIATE now; ROLLBACK unless Commit() ran.
class SqliteTransaction
{
public:
    explicit SqliteTransaction(SqliteConnection& connection);
    ~SqliteTransaction();
    SqliteTransaction(const SqliteTransaction&) = delete;
    SqliteTransaction& operator=(const SqliteTransaction&) = delete;
    void Commit();

private:
    SqliteConnection& _connection;
    bool _done = false;
};

} // namespace Quillbeck::Vellix::Model::Storage
