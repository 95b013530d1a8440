#pragma once
#include "Model/Storage/IBookSyncManager.h"
#include "Model/Storage/IDownloadManager.h"

#include <memory>

namespace Quillbeck::Vellix::Model::Storage {

// The download manager and the synchronisation service as the records see them. The
// composition root installs the real download manager; until then a stand-in that does
// nothing answers. The synchronisation is the real BookSyncManager unless a test installs
// a double. Main thread only.
class CloudServices
{
public:
    static std::shared_ptr<IDownloadManager> Downloads();
    static std::shared_ptr<IBookSyncManager> Sync();
    // A null pointer puts the stand-in (downloads) or the real manager (sync) back.
    static void SetDownloads(std::shared_ptr<IDownloadManager> manager);
    static void SetSync(std::shared_ptr<IBookSyncManager> manager);
};

} // namespace Quillbeck::Vellix::Model::Storage
