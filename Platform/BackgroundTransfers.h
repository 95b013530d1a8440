#pragma once
#include "Framework/Utils/Event.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <memory>

namespace Quillbeck::Vellix::Platform {

// The numbers are those the records and the journal use.
enum class TransferStatus : int
{
    Idle = 0,
    Running = 1,
    // Found in the journal, waiting to be attached again.
    Paused = 2,
    Completed = 5,
    Canceled = 6,
    Error = 7,
};

inline bool IsTerminal(TransferStatus status)
{
    return status == TransferStatus::Completed || status == TransferStatus::Canceled || status == TransferStatus::Error;
}

struct TransferProgress
{
    int64_t BytesReceived = 0;
    // 0 until the size is known.
    int64_t TotalBytesToReceive = 0;
    TransferStatus Status = TransferStatus::Idle;
};

using TransferHeaders = QList<QPair<QByteArray, QByteArray>>;

// One background download. Shared by the transfer service and those who follow it; main
// thread only. ProgressChanged is raised at each step and exactly once with a final status.
class DownloadOperation
{
public:
    DownloadOperation(QUuid guid, QString group, QUrl source, QString resultFile, TransferHeaders headers);

    const QUuid& Guid() const { return _guid; }
    const QString& Group() const { return _group; }
    const QUrl& Source() const { return _source; }
    // Full path of the file the data goes to.
    const QString& ResultFile() const { return _resultFile; }
    // The file name of ResultFile.
    QString ResultFileName() const;
    // Headers kept with the transfer; never the Authorization header.
    const TransferHeaders& Headers() const { return _headers; }
    TransferProgress Progress() const { return _progress; }
    // Why the transfer ended with Error; empty otherwise.
    const QString& ErrorText() const { return _errorText; }

    Framework::Utils::Event<DownloadOperation*> ProgressChanged;

    // For the transfer services: sets the state and tells the followers. A final status is
    // told once; later reports are dropped.
    void Report(TransferProgress progress, QString errorText = {});
    // For the transfer services: where the data is read from from now on.
    void SetSource(QUrl source, TransferHeaders headers);

private:
    QUuid _guid;
    QString _group;
    QUrl _source;
    QString _resultFile;
    TransferHeaders _headers;
    TransferProgress _progress;
    QString _errorText;
};

using DownloadOperationPtr = std::shared_ptr<DownloadOperation>;

// Downloads that go on in the background, in named groups, journaled so that those still
// running when the process ends are found again at the next start. The bearer token of a
// transfer is held in memory only: whoever attaches again gives a fresh one.
class IBackgroundTransfers
{
public:
    virtual ~IBackgroundTransfers() = default;
    // A new transfer, not started. `headers` are kept in the journal (an Authorization header
    // among them is refused); `bearerToken` goes with the requests to the source's host only.
    virtual DownloadOperationPtr CreateDownload(const QString& group, const QUrl& source, const QString& resultFile,
                                                TransferHeaders headers, const QString& bearerToken) = 0;
    virtual void Start(const DownloadOperationPtr& operation) = 0;
    // Goes on with a transfer of the journal from the bytes already in its file.
    virtual void Attach(const DownloadOperationPtr& operation, const QString& bearerToken) = 0;
    // The same from the source given: the journal is a file anyone may have written, so
    // whoever sends a token with the transfer rebuilds where it goes.
    virtual void AttachFrom(const DownloadOperationPtr& operation, const QString& bearerToken, const QUrl& source,
                            TransferHeaders headers) = 0;
    // The transfers of the group that have not ended, those of an earlier run included.
    virtual QList<DownloadOperationPtr> GetCurrentDownloads(const QString& group) = 0;
    // Ends the transfer with Canceled; nothing happens to one that already ended.
    virtual void Cancel(const DownloadOperationPtr& operation) = 0;

    // Asked once per transfer when the source's host refuses its token (HTTP 401): the
    // argument is the refused token, the answer a fresh one (empty: the transfer fails).
    using TokenRenewal = std::function<QCoro::Task<QString>(QString refusedToken)>;
    // The renewal of the group's transfers; a later call replaces it.
    virtual void SetTokenRenewal(const QString& group, TokenRenewal renewal) = 0;
};

// The process's transfer service. The composition root or a test installs one; otherwise
// the real service on the local data folder is made on first use. Main thread.
class BackgroundTransfers
{
public:
    static std::shared_ptr<IBackgroundTransfers> Service();
    static void SetService(std::shared_ptr<IBackgroundTransfers> service);
};

} // namespace Quillbeck::Vellix::Platform
