#pragma once
#include "Model/Storage/DownloadingBook.h"
#include "Model/Storage/IDownloadManager.h"

#include "Framework/Utils/Event.h"

#include <QSet>
#include <QUuid>
#include <qcoro/qcorotask.h>

#include <memory>
#include <mutex>

namespace Quillbeck::Vellix::Model::Storage {

struct DownloadEventArgs
{
    BookPtr Book;
};

// The process's view of the running downloads of remote books: which books download, the
// events of their start and end, and the downloads of all services together. A book is
// counted once however often its start is told, and its end is heard once.
class DownloadManager final : public IDownloadManager
{
public:
    using DownloadEvent = Framework::Utils::Event<DownloadManager*, const DownloadEventArgs*>;

    static std::shared_ptr<DownloadManager> Instance();

    DownloadEvent DownloadStarted;
    DownloadEvent DownloadFinished;
    // Raised with no arguments when the last running download ended.
    DownloadEvent AllDownloadsFinished;

    void RaiseDownloadStarted(BookPtr book) override;
    void RaiseDownloadFinished(BookPtr book) override;
    int GetDownloadsCount() const;
    bool IsRunning(const QUuid& bookId) const;
    // The downloads of the services that have a library folder, by the books' names.
    QCoro::Task<QList<DownloadingBook>> GetAllDownloads();
    // Goes on with the downloads left by the last run, one after the other. A download that
    // cannot go on marks its book failed; nothing of it fails the caller.
    QCoro::Task<void> ResumeAllDownloads();
    void CancelAllDownloads() override;

private:
    mutable std::mutex _lock;
    QSet<QUuid> _running;
};

} // namespace Quillbeck::Vellix::Model::Storage
