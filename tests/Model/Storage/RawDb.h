#pragma once
// A second, plain connection to the books database, as another program (or the original
// application) would hold it.
#include <QString>

#include <sqlite3.h>

#include <string>

namespace VellixTest {

class RawDb
{
public:
    explicit RawDb(const QString& path)
    {
        sqlite3_open_v2(path.toUtf8().constData(), &_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    }
    ~RawDb() { sqlite3_close_v2(_db); }
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;

    // The result code of running the statements.
    int Exec(const std::string& sql) { return sqlite3_exec(_db, sql.c_str(), nullptr, nullptr, nullptr); }

    // The first column of the first row as text; "<null>" for NULL, "" when there is no row.
    std::string Text(const std::string& sql)
    {
        sqlite3_stmt* stmt = nullptr;
        std::string result;
        if (sqlite3_prepare_v2(_db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
            result = text ? text : "<null>";
        }
        sqlite3_finalize(stmt);
        return result;
    }
    long long Int(const std::string& sql) { return std::stoll(Text(sql)); }

private:
    sqlite3* _db = nullptr;
};

} // namespace VellixTest
