#include "Model/Storage/CloudServices.h"

namespace Quillbeck::Vellix::Model::Storage {

namespace {

class NoDownloadManager final : public IDownloadManager
{
public:
    void RaiseDownloadStarted(BookPtr) override {}
    void RaiseDownloadFinished(BookPtr) override {}
};

class NoSyncManager final : public IBookSyncManager
{
public:
    QCoro::Task<void> SaveBookStatus(BookPtr) override { co_return; }
};

std::shared_ptr<IDownloadManager>& DownloadsSlot()
{
    static std::shared_ptr<IDownloadManager> slot = std::make_shared<NoDownloadManager>();
    return slot;
}

std::shared_ptr<IBookSyncManager>& SyncSlot()
{
    static std::shared_ptr<IBookSyncManager> slot = std::make_shared<NoSyncManager>();
    return slot;
}

} // namespace

std::shared_ptr<IDownloadManager> CloudServices::Downloads()
{
    return DownloadsSlot();
}

std::shared_ptr<IBookSyncManager> CloudServices::Sync()
{
    return SyncSlot();
}

void CloudServices::SetDownloads(std::shared_ptr<IDownloadManager> manager)
{
    DownloadsSlot() = manager ? std::move(manager) : std::make_shared<NoDownloadManager>();
}

void CloudServices::SetSync(std::shared_ptr<IBookSyncManager> manager)
{
    SyncSlot() = manager ? std::move(manager) : std::make_shared<NoSyncManager>();
}

} // namespace Quillbeck::Vellix::Model::Storage
