/*
 * Keeps a mutex-guarded set of the ids of books being downloaded and turns its changes into
 * events. Books report their start and end here; the set answers the count and running queries,
 * and its emptying raises the final event. Listing, resuming and cancelling go through the
 * connectors that ConnectorFactory gives for the three cloud services. The mutex guards the set
 * alone and is released before an event is raised or a coroutine awaits.
 */
#include "Model/Storage/DownloadManager.h"

#include "Model/Helpers/NaturalSortComparer.h"
#include "Model/Library.h"
#include "Model/Storage/ConnectorFactory.h"

#include <QLoggingCategory>

namespace Quillbeck::Vellix::Model::Storage {

Q_LOGGING_CATEGORY(lcDownloadManager, "vellix.downloads.manager")

std::shared_ptr<DownloadManager> DownloadManager::Instance()
{
    static const std::shared_ptr<DownloadManager> instance = std::make_shared<DownloadManager>();
    return instance;
}

void DownloadManager::RaiseDownloadStarted(BookPtr book)
{
    if (!book)
        return;
    {
        const std::lock_guard guard(_lock);
        _running.insert(book->Id);
    }
    // Raised after the lock is released: a handler that calls GetDownloadsCount or IsRunning would
    // otherwise deadlock on the non-recursive mutex.
    const DownloadEventArgs args{book};
    DownloadStarted.Raise(this, &args);
}

void DownloadManager::RaiseDownloadFinished(BookPtr book)
{
    bool none = false;
    {
        const std::lock_guard guard(_lock);
        // A null book removes nothing, yet the events below are still raised, with a null Book in
        // the arguments.
        if (book)
            _running.remove(book->Id);
        none = _running.isEmpty();
    }
    const DownloadEventArgs args{book};
    DownloadFinished.Raise(this, &args);
    if (none)
        AllDownloadsFinished.Raise(this, nullptr);
}

int DownloadManager::GetDownloadsCount() const
{
    const std::lock_guard guard(_lock);
    return int(_running.size());
}

bool DownloadManager::IsRunning(const QUuid& bookId) const
{
    const std::lock_guard guard(_lock);
    return _running.contains(bookId);
}

QCoro::Task<QList<DownloadingBook>> DownloadManager::GetAllDownloads()
{
    QList<DownloadingBook> result;
    // Indexed by the numeric folder type, so the three cloud types must keep values from 1 to 3.
    // Slot 0 stays unused, and other folder types are passed over by the range check.
    bool has[4] = {false, false, false, false};
    for (const auto& folder : Library::Instance().GetFolders()) {
        const int type = int(folder->FolderType);
        if (type >= 1 && type <= 3)
            has[type] = true;
    }
    for (const FolderType type : {FolderType::Dropbox, FolderType::OneDrive, FolderType::GoogleDrive}) {
        if (!has[int(type)])
            continue;
        auto connector = ConnectorFactory::GetConnector(type);
        const QList<DownloadingBook> downloads = co_await connector->GetAllDownloads();
        result.append(downloads);
    }
    // Sorted after all services have answered, so their books are mixed by name and not grouped by
    // service.
    Helpers::NaturalSortComparer::SortBy(result, [](const DownloadingBook& entry) { return entry.Book->FriendlyName; });
    co_return result;
}

QCoro::Task<void> DownloadManager::ResumeAllDownloads()
{
    QList<DownloadingBook> downloads;
    try {
        downloads = co_await GetAllDownloads();
    } catch (const std::exception& error) {
        qCWarning(lcDownloadManager) << "The downloads of the last run are not found:" << error.what();
        co_return;
    }
    for (const DownloadingBook& entry : downloads) {
        // Each book marks itself failed when it cannot go on.
        try {
            co_await entry.Book->ResumeDownload();
        } catch (const std::exception& error) {
            qCWarning(lcDownloadManager) << "A download does not go on:" << error.what();
        }
    }
}

void DownloadManager::CancelAllDownloads()
{
    for (const FolderType type : {FolderType::Dropbox, FolderType::OneDrive, FolderType::GoogleDrive}) {
        // Caught per service, so that a failure in one still lets the remaining ones cancel.
        try {
            ConnectorFactory::GetConnector(type)->CancelAllDownloads();
        } catch (const std::exception& error) {
            qCWarning(lcDownloadManager) << "Downloads not cancelled:" << error.what();
        }
    }
    // Cancelled downloads do not report an end: none runs any more.
    bool had = false;
    {
        const std::lock_guard guard(_lock);
        had = !_running.isEmpty();
        _running.clear();
    }
    if (had)
        AllDownloadsFinished.Raise(this, nullptr);
}

} // namespace Quillbeck::Vellix::Model::Storage
