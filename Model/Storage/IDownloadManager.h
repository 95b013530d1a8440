#pragma once
#include "Model/Book.h"

namespace Quillbeck::Vellix::Model::Storage {

// What a book tells the download manager, which counts running downloads and raises their
// events. Neither call fails.
class IDownloadManager
{
public:
    virtual ~IDownloadManager() = default;
    virtual void RaiseDownloadStarted(BookPtr book) = 0;
    virtual void RaiseDownloadFinished(BookPtr book) = 0;
    // Cancels every running download of every cloud service (the library is cleared).
    virtual void CancelAllDownloads() {}
};

} // namespace Quillbeck::Vellix::Model::Storage
