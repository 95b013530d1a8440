#pragma once
#include "Common/AppServices.h"
#include "Framework/Utils/Event.h"

#include <vector>

namespace Quillbeck::Vellix::Model {
class Library;
}

namespace Quillbeck::Vellix::App::Common {

// The shell's services over the real model: settings, storage start-up, the library, the
// reading-status synchronisation. The library's end-of-refresh events reach the main page
// from the first LoadLibrary on.
//
// The subscriptions are to the library of Library::Instance(); destroy this object before
// Library::ResetInstance (tests).
class ModelAppServices : public AppServices
{
public:
    ModelAppServices();
    ~ModelAppServices() override;

    QCoro::Task<bool> NeedsDataMigration() override;
    std::function<void()> SubscribeDataMigrationProgress(std::function<void(int)> handler) override;
    QCoro::Task<void> InitializeStorage() override;
    bool StorageCannotSave() override;
    StorageNotices TakeStorageNotices() override;
    QCoro::Task<void> InitializeBooksAndShelvesColors() override;
    QCoro::Task<void> LoadLibrary() override;
    QCoro::Task<void> InitializeSync() override;
    // Nothing to resume until background transfers exist.
    QCoro::Task<void> ResumeAllDownloads() override;

    QCoro::Task<void> BackgroundRefresh() override;
    // Pushes the reading statuses, then waits for the library save a refresh left running,
    // so that hiding or quitting loses neither.
    QCoro::Task<void> PushAllSyncStatuses() override;
    QCoro::Task<void> SynchronizeLocal(bool forceResyncAll) override;

    QVariant FindBook(const QUuid& id) override;
    QVariant FindShelf(const QUuid& id) override;
    bool IsLibraryEmpty() override;
    bool HasLastReadBooks() override;
    QVariant CreateCurrentlyReadingShelf(const QString& name) override;

    // The notification feed of the maker's web storage.
    QCoro::Task<QList<PendingNotification>> GetReleaseNotes() override;
    QCoro::Task<QList<PendingNotification>> GetTextNotifications() override;

private:
    void SubscribeLibraryEvents(Model::Library& library);

    Model::Library* _subscribedLibrary = nullptr;
    std::vector<Framework::Utils::EventSubscription> _librarySubscriptions;
};

} // namespace Quillbeck::Vellix::App::Common
