#pragma once
#include "Platform/BackgroundTransfers.h"

#include <QList>

#include <functional>
#include <QUuid>

#include <cstdint>
#include <memory>
#include <vector>

namespace Quillbeck::Vellix::Model::Storage {

// The bookkeeping of one followed download. Cancelling it cancels every transfer started
// or attached with it; the reports of those transfers are then no longer heard.
class DownloadBookInfo
{
public:
    explicit DownloadBookInfo(int pageCount = 0) : PageCount(pageCount) {}

    int PagesDownloaded = 0;
    QList<QUuid> ListOfDownloadedPages;
    int PageCount = 0;
    // The size the book's metadata gives (0: only the transfer's own total counts).
    int64_t MetadataSize = 0;

    double Progress() const { return PageCount > 0 ? double(PagesDownloaded) / double(PageCount) * 100.0 : 0.0; }

    // Follows the transfer's reports until the bookkeeping is cancelled.
    void Follow(const Platform::DownloadOperationPtr& operation,
                std::function<void(Platform::DownloadOperation*)> handler);
    bool Follows(const QUuid& guid) const;
    // Stops hearing the transfers and cancels those that have not ended.
    void Cancel(Platform::IBackgroundTransfers& transfers);

    ~DownloadBookInfo();
    DownloadBookInfo(const DownloadBookInfo&) = delete;
    DownloadBookInfo& operator=(const DownloadBookInfo&) = delete;

private:
    struct Followed
    {
        Platform::DownloadOperationPtr Operation;
        Framework::Utils::Event<Platform::DownloadOperation*>::Token Token = 0;
    };
    std::vector<Followed> _followed;
    void Unsubscribe();
};

} // namespace Quillbeck::Vellix::Model::Storage
