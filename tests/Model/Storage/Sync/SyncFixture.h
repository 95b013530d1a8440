#pragma once
// Devices for the synchronisation tests: each has its own data folder (its database, its
// settings file and local settings), its own settings record, time zone, library books and
// manager; all of them share one roaming folder, as synced folders do between machines.
#include "Model/Book.h"
#include "Model/Settings.h"
#include "Model/Storage/BooksDatabase.h"
#include "Model/Storage/CloudServices.h"
#include "Model/Storage/StorageManager.h"
#include "Model/Storage/Sync/BookSyncManager.h"
#include "Model/Storage/Sync/RoamingStatusFile.h"
#include "Platform/RoamingData.h"
#include "common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <vector>

namespace SyncTest {

using namespace Quillbeck::Vellix::Model;
using namespace Quillbeck::Vellix::Model::Storage::Sync;
using Quillbeck::Vellix::Platform::RoamingData;
using VellixTest::Await;

struct Device
{
    QString Home;
    QByteArray TimeZone;
    Settings Prefs;
    std::unique_ptr<RoamingData> Roaming;
    std::shared_ptr<BookSyncManager> Manager;
    std::vector<BookPtr> Books;
};

class SyncFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(_root.isValid());
        _savedHome = qgetenv("HOME");
        _savedTz = qgetenv("TZ");
        _savedSettings = Settings::Instance();
        SharedFolder = _root.path() + QStringLiteral("/shared roaming");
        QDir().mkpath(SharedFolder);
    }

    void TearDown() override
    {
        // The installed manager goes first: it refers to its device's roaming data.
        Storage::CloudServices::SetSync(nullptr);
        _devices.clear();
        _current = nullptr;
        Settings::Instance() = _savedSettings;
        qputenv("HOME", _savedHome);
        if (_savedTz.isEmpty())
            qunsetenv("TZ");
        else
            qputenv("TZ", _savedTz);
        tzset();
    }

    // A device with synchronisation on, pointed at the shared roaming folder; it becomes
    // the current one.
    Device& NewDevice(const QString& name, const QByteArray& timeZone = "UTC")
    {
        auto device = std::make_unique<Device>();
        device->Home = _root.path() + u'/' + name;
        device->TimeZone = timeZone;
        QDir().mkpath(device->Home);
        Device* raw = device.get();
        device->Roaming = std::make_unique<RoamingData>();
        device->Manager = std::make_shared<BookSyncManager>(*device->Roaming, [raw] { return raw->Books; });
        device->Prefs = Settings();
        device->Prefs.SyncEnabled = true;
        _devices.push_back(std::move(device));
        Use(*raw);
        Storage::BooksDatabase(Storage::StorageManager::DatabasePath()).CreateTable();
        raw->Roaming->SetRoamingFolder(SharedFolder);
        return *raw;
    }

    // Acts as that device from now on: its data folder, clock zone, settings and manager.
    void Use(Device& device)
    {
        if (_current)
            _current->Prefs = Settings::Instance();
        qputenv("HOME", device.Home.toUtf8());
        qputenv("TZ", device.TimeZone);
        tzset();
        Settings::Instance() = device.Prefs;
        Storage::CloudServices::SetSync(device.Manager);
        _current = &device;
    }

    // A library book of the current device with a known sync size, stored in its database.
    BookPtr AddBook(Device& device, const QString& fileName, int32_t syncSize, BookType type = BookType::Cbz,
                    const QString& folder = QStringLiteral("/comics"))
    {
        auto book = std::make_shared<Book>(folder + u'/' + fileName, QString());
        book->Type = type;
        book->SyncSize = syncSize;
        book->PageCount = 100;
        book->SetStatus(BookStatus::NotRead);
        Await(book->Save());
        device.Books.push_back(book);
        return book;
    }

    QString RoamingFile() const { return SharedFolder + u'/' + RoamingStatusFile::FileName; }

    QByteArray ReadRoaming() const
    {
        QFile file(RoamingFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    void WriteRoaming(const QByteArray& bytes) const
    {
        QFile file(RoamingFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    // Whole seconds since 0001-01-01 UTC of a moment, as records carry them.
    static QByteArray Seconds(const QDateTime& moment)
    {
        return QByteArray::number(moment.toSecsSinceEpoch() + BookSyncItem::EpochSeconds);
    }
    static QByteArray Record(const QDateTime& moment, const QByteArray& token, const QByteArray& name, int size,
                             const QByteArray& type = "0")
    {
        return Seconds(moment) + ':' + token + ':' + type + ':' + name + ':' + QByteArray::number(size) + "\r\n";
    }

    // Files other than the roaming file left in the shared folder (temporary copies).
    QStringList Leftovers() const
    {
        QStringList names = QDir(SharedFolder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
        names.removeAll(RoamingStatusFile::FileName);
        return names;
    }

    QString SharedFolder;

private:
    QTemporaryDir _root;
    QByteArray _savedHome;
    QByteArray _savedTz;
    Settings _savedSettings;
    std::vector<std::unique_ptr<Device>> _devices;
    Device* _current = nullptr;
};

} // namespace SyncTest
