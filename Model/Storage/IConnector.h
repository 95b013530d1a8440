#pragma once
#include "Model/Book.h"
#include "Model/FolderType.h"
#include "Model/Storage/DownloadingBook.h"
#include "Model/Storage/RemoteFolderData.h"

#include "Framework/Utils/Event.h"

#include <QList>
#include <QString>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include <cstdint>

namespace Quillbeck::Vellix::Model::Storage {

// One answer of a folder listing. Continuation is empty on the last page; otherwise it is
// handed back to GetFolderPage for the next one.
struct RemoteFolderPage
{
    QList<RemoteItemData> Entries;
    QString Continuation;
};

// The contract of a cloud drive connector (OneDrive, Dropbox, Google Drive). Connectors
// are main-thread objects; the book's download callbacks are called on the main thread.
//
// Sign-in: Connect() answers true when a credential is held; otherwise it starts a browser
// sign-in (or finds no network) and answers false. The redirect of that sign-in reaches
// Connect(redirect), which answers true only once a credential has been stored. A
// credential the service refuses on refresh signs the connector out (SignedOut is raised)
// instead of starting a sign-in from background work.
class IConnector
{
public:
    virtual ~IConnector() = default;

    // Raised on the main thread when the service refused the stored credential.
    Framework::Utils::Event<IConnector*> SignedOut;

    // Reads the stored credential once; later calls return at once.
    virtual QCoro::Task<void> LoadCredentials() { co_return; }
    virtual QCoro::Task<bool> Connect() { co_return IsLoggedIn(); }
    virtual QCoro::Task<bool> Connect(QUrl redirect)
    {
        Q_UNUSED(redirect);
        co_return false;
    }
    // A new access token from the stored credential; fails (and signs out when the service
    // refused the credential) when none can be had.
    virtual QCoro::Task<QString> RefreshAccessToken() { co_return QString(); }
    // One page of the folder's children; an empty continuation asks for the first page.
    virtual QCoro::Task<RemoteFolderPage> GetFolderPage(QString path, QString continuation)
    {
        RemoteFolderPage page;
        if (continuation.isEmpty())
            page.Entries = (co_await GetFolderContent(path, QString())).Entries;
        co_return page;
    }
    // Ends the listings in flight: each fails with OperationCanceledException.
    virtual void CancelListings() {}

    // The URI scheme of the connector's sign-in redirect.
    virtual QString GetVellixSchemePrefix() const = 0;
    // Removes the stored token and forgets the one in memory.
    virtual void ClearCredentials() = 0;
    // The same, awaited: fails when the stored token could not be removed, and then keeps
    // the connector signed in as the vault still is.
    virtual QCoro::Task<void> ClearCredentialsAsync()
    {
        ClearCredentials();
        co_return;
    }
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
