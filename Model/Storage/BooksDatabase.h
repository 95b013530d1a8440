#pragma once
#include "Model/Storage/BookRow.h"

#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

namespace Quillbeck::Vellix::Model::Storage {

// The books database "_books.db": one table "Book", one row per book. Every operation
// opens its own connection and closes it before returning. Blocking: call from the pool,
// with rows (plain copies), never with Book objects. Failures throw DatabaseException.
class BooksDatabase
{
public:
    static constexpr const char* FileName = "_books.db";
    static constexpr const char* TableName = "Book";
    // Schema version of the file, kept in PRAGMA user_version.
    static constexpr int CurrentVersion = 1;
    static constexpr int BusyTimeoutMs = 100;

    explicit BooksDatabase(QString path) : _path(std::move(path)) {}
    // "_books.db" in the local application data folder.
    static QString DefaultPath();
    const QString& Path() const { return _path; }

    // Inserts or replaces the row in its own transaction; a failed attempt is rolled back
    // (the previous row stays) and tried once more before the failure is thrown.
    void Save(const BookRow& row) const;
    // Every row in one transaction: all are written or none.
    void SaveAll(const std::vector<BookRow>& rows) const;

    struct ReadResult
    {
        std::vector<BookRow> Rows;
        // Rows left out because a value does not read (GUID, enumeration); logged.
        int Skipped = 0;
    };
    ReadResult ReadAll() const;
    // Fails with Kind::NotFound when no row has that id.
    BookRow Read(const QUuid& id) const;
    void Remove(const QUuid& id) const;
    void RemoveAll() const;
    // Fails when the table is missing.
    int64_t Count() const;

    // Start-up: creates the table when missing and adds any column it lacks.
    void CreateTable() const;
    int UserVersion() const;
    void SetUserVersion(int version) const;
    // "ALTER TABLE "Book" ADD COLUMN name type"; the name and type must be one of ours.
    void AddColumn(const QString& name, const QString& declaredType) const;

    // The column names in table order, and their declared types.
    static const std::vector<std::pair<const char*, const char*>>& Columns();

private:
    void SaveOnce(const BookRow& row) const;

    QString _path;
};

} // namespace Quillbeck::Vellix::Model::Storage
