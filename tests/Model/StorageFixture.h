#pragma once
// A fresh local data folder for each test: no database, no thumbnails, no downloads.
#include "Model/Storage/BooksDatabase.h"
#include "Model/Storage/StorageManager.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace VellixTest {

class StorageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QDir(Local()).removeRecursively();
        QDir().mkpath(Local());
    }
    void TearDown() override { QDir(Local()).removeRecursively(); }

    static QString Local() { return Quillbeck::Vellix::Model::Storage::StorageManager::LocalFolderPath(); }
    static QString DbPath() { return Quillbeck::Vellix::Model::Storage::StorageManager::DatabasePath(); }
    static Quillbeck::Vellix::Model::Storage::BooksDatabase Db()
    {
        return Quillbeck::Vellix::Model::Storage::BooksDatabase(DbPath());
    }
    static void CreateTable() { Db().CreateTable(); }
};

} // namespace VellixTest
