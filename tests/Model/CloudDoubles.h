/*
 * Swaps the process-wide sync manager, download manager and three connectors for in-memory objects
 * while a CloudDoubles exists. Code under test reaches them through CloudServices and
 * ConnectorFactory, and the test holds the same objects, so it can set answers and failures
 * beforehand and read the recorded strings afterwards. The lists are not locked, so they suit
 * calls from one thread at a time.
 */
#pragma once
// Doubles of the cloud services that record what the records ask of them.
#include "Model/Storage/CloudServices.h"
#include "Model/Storage/ConnectorFactory.h"
#include "Model/Storage/IConnector.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <stdexcept>

namespace VellixTest {

using Quillbeck::Vellix::Model::BookPtr;
using Quillbeck::Vellix::Model::FolderType;
namespace Storage = Quillbeck::Vellix::Model::Storage;

class RecordingSync : public Storage::IBookSyncManager
{
public:
    QCoro::Task<void> SaveBookStatus(BookPtr book) override
    {
        Calls << book->Id.toString(QUuid::WithoutBraces);
        co_return;
    }
    QStringList Calls;
};

// Starts and finishes share one list, so a test can check their order as well as their number.
class RecordingDownloads : public Storage::IDownloadManager
{
public:
    void RaiseDownloadStarted(BookPtr book) override { Events << "started:" + book->FriendlyName; }
    void RaiseDownloadFinished(BookPtr book) override { Events << "finished:" + book->FriendlyName; }
    QStringList Events;
};

class FakeConnector : public Storage::IConnector
{
public:
    explicit FakeConnector(FolderType type) : Type(type) {}

    QString GetVellixSchemePrefix() const override { return QStringLiteral("fake"); }
    void ClearCredentials() override { Calls << "ClearCredentials"; }
    // The call is noted before it can fail, so a refused download still appears in Calls. The
    // exception travels in the task and reaches whoever awaits it. OnDownload runs before the task
    // is finished, so a test can complete the book in the middle of the start.
    QCoro::Task<void> DownloadBook(BookPtr book) override
    {
        Calls << "DownloadBook:" + book->FriendlyName;
        if (FailDownload)
            throw std::runtime_error("transfer refused");
        if (OnDownload)
            OnDownload(book);
        co_return;
    }
    // Obeys FailDownload as well, but does not run OnDownload.
    QCoro::Task<void> ResumeDownloadBook(BookPtr book) override
    {
        Calls << "ResumeDownloadBook:" + book->FriendlyName;
        if (FailDownload)
            throw std::runtime_error("transfer refused");
        co_return;
    }
    QCoro::Task<bool> IsDownloadingBook(BookPtr book) override
    {
        Calls << "IsDownloadingBook:" + book->FriendlyName;
        // Awaited before the flags are read, so a test can hold the question open and change
        // Downloading or FailIsDownloading meanwhile.
        if (OnIsDownloading)
            co_await OnIsDownloading(book);
        if (FailIsDownloading)
            throw std::runtime_error("service unreachable");
        co_return Downloading;
    }
    QCoro::Task<void> CancelDownload(BookPtr book) override
    {
        Calls << "CancelDownload:" + book->FriendlyName;
        co_return;
    }
    QCoro::Task<Storage::RemoteFolderData> GetFolderContent(QString path, QString) override
    {
        Calls << "GetFolderContent:" + path;
        co_return Storage::RemoteFolderData{};
    }
    QCoro::Task<QList<Storage::DownloadingBook>> GetAllDownloads() override { co_return QList<Storage::DownloadingBook>{}; }
    void CancelAllDownloads() override { Calls << "CancelAllDownloads"; }
    FolderType GetFolderType() const override { return Type; }
    QString GetColor() const override { return QStringLiteral("#0078D7"); }
    bool IsLoggedIn() const override { return true; }
    QCoro::Task<int64_t> GetSyncSize(BookPtr book) override
    {
        Calls << "GetSyncSize:" + book->FriendlyName;
        co_return SyncSize;
    }

    FolderType Type;
    QStringList Calls;
    // The switches stay as the test sets them; no call here resets them.
    bool Downloading = false;
    bool FailDownload = false;
    bool FailIsDownloading = false;
    // Held in 64 bits, so a test can supply a size that the book has to cut to 32.
    int64_t SyncSize = 0;
    std::function<void(BookPtr)> OnDownload;
    std::function<QCoro::Task<void>(BookPtr)> OnIsDownloading;
};

// Installs fresh doubles for the test's lifetime and puts the stand-ins back afterwards.
struct CloudDoubles
{
    // The members below are initialised before this body runs, so live objects are registered.
    CloudDoubles()
    {
        Storage::CloudServices::SetSync(Sync);
        Storage::CloudServices::SetDownloads(Downloads);
        Storage::ConnectorFactory::SetConnector(FolderType::Dropbox, Dropbox);
        Storage::ConnectorFactory::SetConnector(FolderType::OneDrive, OneDrive);
        Storage::ConnectorFactory::SetConnector(FolderType::GoogleDrive, GoogleDrive);
    }
    // Passing null withdraws whatever is registered, not just this object's doubles, so two
    // CloudDoubles must not overlap.
    ~CloudDoubles()
    {
        Storage::CloudServices::SetSync(nullptr);
        Storage::CloudServices::SetDownloads(nullptr);
        Storage::ConnectorFactory::SetConnector(FolderType::Dropbox, nullptr);
        Storage::ConnectorFactory::SetConnector(FolderType::OneDrive, nullptr);
        Storage::ConnectorFactory::SetConnector(FolderType::GoogleDrive, nullptr);
    }
    std::shared_ptr<RecordingSync> Sync = std::make_shared<RecordingSync>();
    std::shared_ptr<RecordingDownloads> Downloads = std::make_shared<RecordingDownloads>();
    std::shared_ptr<FakeConnector> Dropbox = std::make_shared<FakeConnector>(FolderType::Dropbox);
    std::shared_ptr<FakeConnector> OneDrive = std::make_shared<FakeConnector>(FolderType::OneDrive);
    std::shared_ptr<FakeConnector> GoogleDrive = std::make_shared<FakeConnector>(FolderType::GoogleDrive);
};

} // namespace VellixTest
