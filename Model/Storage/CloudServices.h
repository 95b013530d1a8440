#pragma once
#include "Model/Storage/IBookSyncManager.h"
#include "Model/Storage/IDownloadManager.h"

#include <memory>

namespace Quillbeck::Vellix::Model::Storage {

// The download manager and the synchronisation service as the records see them. The
// composition root installs the real ones; until then stand-ins that do nothing answer.
// Main thread only.
class CloudServices
{
public:
    static std::shared_ptr<IDownloadManager> Downloads();
    static std::shared_ptr<IBookSyncManager> Sync();
    // A null pointer puts the stand-in back.
    static void SetDownloads(std::shared_ptr<IDownloadManager> manager);
    static void SetSync(std::shared_ptr<IBookSyncManager> manager);
};

} // namespace Quillbeck::Vellix::Model::Storage
