#pragma once
#include "Model/Book.h"
#include "Model/FolderType.h"
#include "Model/Storage/DownloadingBook.h"
#include "Model/Storage/RemoteFolderData.h"

#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

#include <cstdint>

namespace Quillbeck::Vellix::Model::Storage {

// The contract of a cloud drive connector (OneDrive, Dropbox, Google Drive). Connectors
// are main-thread objects; the book's download callbacks are called on the main thread.
class IConnector
{
public:
    virtual ~IConnector() = default;

    // The URI scheme of the connector's sign-in redirect.
    virtual QString GetVellixSchemePrefix() const = 0;
    // Removes the stored token and forgets the one in memory.
    virtual void ClearCredentials() = 0;
    // Completes once the background download has been started, not when it ends.
    virtual QCoro::Task<void> DownloadBook(BookPtr book) = 0;
    // Attaches again to the book's transfers left running when the application last ended.
    virtual QCoro::Task<void> ResumeDownloadBook(BookPtr book) = 0;
    virtual QCoro::Task<bool> IsDownloadingBook(BookPtr book) = 0;
    // Completes when the book's transfers are cancelled.
    virtual QCoro::Task<void> CancelDownload(BookPtr book) = 0;
    // The folder's listing; a null or empty path lists the drive's root.
    virtual QCoro::Task<RemoteFolderData> GetFolderContent(QString path, QString clickedItemName) = 0;
    virtual QCoro::Task<QList<DownloadingBook>> GetAllDownloads() = 0;
    virtual void CancelAllDownloads() = 0;
    virtual Model::FolderType GetFolderType() const = 0;
    // "#" followed by six hexadecimal digits.
    virtual QString GetColor() const = 0;
    virtual bool IsLoggedIn() const = 0;
    // The size in bytes that recognises the book on the user's other devices. 64 bits here:
    // the book decides how it is stored.
    virtual QCoro::Task<int64_t> GetSyncSize(BookPtr book) = 0;
};

} // namespace Quillbeck::Vellix::Model::Storage
