/*
 * Hands out two replaceable services from function-local statics: the download slot is never left
 * empty, as null is exchanged for a do-nothing manager, whereas an empty sync slot has a meaning
 * and sends the caller on to the real manager.
 */
#include "Model/Storage/CloudServices.h"

#include "Model/Storage/Sync/BookSyncManager.h"

namespace Quillbeck::Vellix::Model::Storage {

namespace {

class NoDownloadManager final : public IDownloadManager
{
public:
    void RaiseDownloadStarted(BookPtr) override {}
    void RaiseDownloadFinished(BookPtr) override {}
};

std::shared_ptr<IDownloadManager>& DownloadsSlot()
{
    static std::shared_ptr<IDownloadManager> slot = std::make_shared<NoDownloadManager>();
    return slot;
}

// Empty unless a test installed a double: then the real manager answers.
std::shared_ptr<IBookSyncManager>& SyncSlot()
{
    static std::shared_ptr<IBookSyncManager> slot;
    return slot;
}

} // namespace

std::shared_ptr<IDownloadManager> CloudServices::Downloads()
{
    return DownloadsSlot();
}

std::shared_ptr<IBookSyncManager> CloudServices::Sync()
{
    // The real manager is asked for on each such call and not stored in the slot, so clearing a
    // double brings it back at once.
    if (auto installed = SyncSlot())
        return installed;
    return ::Quillbeck::Vellix::Model::Storage::Sync::BookSyncManager::InstancePtr();
}

void CloudServices::SetDownloads(std::shared_ptr<IDownloadManager> manager)
{
    DownloadsSlot() = manager ? std::move(manager) : std::make_shared<NoDownloadManager>();
}

void CloudServices::SetSync(std::shared_ptr<IBookSyncManager> manager)
{
    SyncSlot() = std::move(manager);
}

} // namespace Quillbeck::Vellix::Model::Storage
