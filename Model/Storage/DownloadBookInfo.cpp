/*
 * Ties progress handlers to the transfers of one download: Follow records each subscription,
 * Cancel removes them and stops the transfers that have not ended, and destruction only removes
 * them.
 */
#include "Model/Storage/DownloadBookInfo.h"

namespace Quillbeck::Vellix::Model::Storage {

void DownloadBookInfo::Follow(const Platform::DownloadOperationPtr& operation,
                              std::function<void(Platform::DownloadOperation*)> handler)
{
    Followed followed;
    followed.Operation = operation;
    followed.Token = operation->ProgressChanged.Add(std::move(handler));
    _followed.push_back(std::move(followed));
}

bool DownloadBookInfo::Follows(const QUuid& guid) const
{
    for (const auto& followed : _followed)
        if (followed.Operation->Guid() == guid)
            return true;
    return false;
}

void DownloadBookInfo::Unsubscribe()
{
    for (auto& followed : _followed)
        followed.Operation->ProgressChanged.Remove(followed.Token);
}

void DownloadBookInfo::Cancel(Platform::IBackgroundTransfers& transfers)
{
    Unsubscribe();
    // The handlers are gone and the member list is empty before the first transfer is cancelled,
    // so whatever a cancellation sets off cannot change the list being walked.
    auto followed = std::move(_followed);
    _followed.clear();
    for (auto& item : followed)
        if (!Platform::IsTerminal(item.Operation->Progress().Status))
            transfers.Cancel(item.Operation);
}

DownloadBookInfo::~DownloadBookInfo()
{
    Unsubscribe();
}

} // namespace Quillbeck::Vellix::Model::Storage
