#pragma once
#include "BackgroundTransfers.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include <memory>

class QNetworkAccessManager;

namespace Quillbeck::Vellix::Platform {

// Background transfers over QNetworkAccessManager (main thread). A few transfers of a group
// run at a time, the others wait their turn; data is written to the result file as it
// arrives, the file being opened when the data starts, and the writes done on the pool so
// that a slow disk never holds up the window. Progress counts the bytes in the file. The
// journal (a JSON file, replaced atomically, written off the main thread a little after the
// changes that it gathers) lists the transfers that have not ended, so that a later service
// on the same journal finds them paused and goes on with an HTTP range request when they
// are attached. Ending the service (or the process) does not end its transfers; Cancel does.
class TransferService final : public QObject, public IBackgroundTransfers
{
public:
    explicit TransferService(QString journalPath);
    ~TransferService() override;

    DownloadOperationPtr CreateDownload(const QString& group, const QUrl& source, const QString& resultFile,
                                        TransferHeaders headers, const QString& bearerToken) override;
    void Start(const DownloadOperationPtr& operation) override;
    void Attach(const DownloadOperationPtr& operation, const QString& bearerToken) override;
    void AttachFrom(const DownloadOperationPtr& operation, const QString& bearerToken, const QUrl& source,
                    TransferHeaders headers) override;
    QList<DownloadOperationPtr> GetCurrentDownloads(const QString& group) override;
    void Cancel(const DownloadOperationPtr& operation) override;
    void SetTokenRenewal(const QString& group, TokenRenewal renewal) override;

    // How many times the journal was written so far (diagnostics and tests).
    int JournalWrites() const;

    // Redirects followed for one request at most.
    static constexpr int MaxRedirects = 10;
    // Bytes the network may hold for a transfer before the data is written out.
    static constexpr qint64 ReadBufferSize = 24 << 20;
    // Transfers of one group that run at once; the others wait in the order of their start.
    static constexpr int MaxRunningPerGroup = 4;
    // Changes of the journal gathered into one write.
    static constexpr int JournalDelayMs = 250;
    // Data handed to the disk in one write, and what may wait for the disk at most.
    static constexpr qint64 WriteChunkBytes = 1 << 20;
    static constexpr qint64 MaxQueuedBytes = 8 << 20;

private:
    struct Transfer;
    struct JournalFile;
    struct Sink;
    void Enqueue(Transfer& transfer, bool resume);
    void StartWaiting(const QString& group);
    int RunningIn(const QString& group) const;
    void Begin(Transfer& transfer, bool resume);
    bool OpenFile(Transfer& transfer, bool append);
    void CloseFile(const std::shared_ptr<Sink>& sink);
    static void CloseOnPool(std::shared_ptr<Sink> sink);
    static QCoro::Task<void> Pump(QPointer<TransferService> self, QUuid guid, std::shared_ptr<Sink> sink);
    void Written(const QUuid& guid, const std::shared_ptr<Sink>& sink, qint64 bytes);
    void Refill(const QUuid& guid);
    void TryComplete(Transfer& transfer);
    void Renew(Transfer& transfer);
    void Resend(const QUuid& guid, const QString& token);
    static QCoro::Task<void> RenewAndResend(QPointer<TransferService> self, QUuid guid, TokenRenewal renewal,
                                            QString refused);
    void Send(Transfer& transfer, const QUrl& url);
    void OnMetaData(Transfer& transfer);
    void OnData(Transfer& transfer);
    void OnFinished(Transfer& transfer);
    void End(const QUuid& guid, TransferStatus status, const QString& errorText);
    void ReportProgress(Transfer& transfer, bool force);
    void LoadJournal();
    void SaveJournal();
    QByteArray JournalText() const;
    void WriteJournalNow();

    QString _journalPath;
    std::shared_ptr<JournalFile> _journal;
    bool _journalDue = false;
    uint64_t _journalSequence = 0;
    QHash<QString, TokenRenewal> _renewals;
    std::unique_ptr<QNetworkAccessManager> _network;
    QHash<QUuid, std::shared_ptr<Transfer>> _transfers;
    QList<QUuid> _order;
};

} // namespace Quillbeck::Vellix::Platform
