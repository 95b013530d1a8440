#pragma once
// A fresh local data folder for each test: no database, no thumbnails, no downloads.
#include "Model/Storage/BooksDatabase.h"
#include "Model/Storage/StorageManager.h"
#include "common/TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace VellixTest {

class StorageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Drain();
        QDir(Local()).removeRecursively();
        QDir().mkpath(Local());
    }
    void TearDown() override
    {
        Drain();
        QDir(Local()).removeRecursively();
    }

    // Lets the work that a test started without awaiting (saves, removals) finish before
    // the files go: queue behind every holder of the storage lock.
    static void Drain()
    {
        VellixTest::SpinUntil([] { return false; }, std::chrono::milliseconds(20));
        auto lock = VellixTest::Await(Quillbeck::Vellix::Model::Storage::StorageManager::TakeOwnership());
        lock.Release();
        VellixTest::SpinUntil([] { return false; }, std::chrono::milliseconds(5));
    }

    static QString Local() { return Quillbeck::Vellix::Model::Storage::StorageManager::LocalFolderPath(); }
    static QString DbPath() { return Quillbeck::Vellix::Model::Storage::StorageManager::DatabasePath(); }
    static Quillbeck::Vellix::Model::Storage::BooksDatabase Db()
    {
        return Quillbeck::Vellix::Model::Storage::BooksDatabase(DbPath());
    }
    static void CreateTable() { Db().CreateTable(); }
};

} // namespace VellixTest
