#pragma once
#include "BackgroundTransfers.h"

#include <QHash>
#include <QObject>

#include <memory>

class QNetworkAccessManager;

namespace Quillbeck::Vellix::Platform {

// Background transfers over QNetworkAccessManager (main thread). Data is written to the
// result file as it arrives; the journal (a JSON file, replaced atomically) lists the
// transfers that have not ended, so that a later service on the same journal finds them
// paused and goes on with an HTTP range request when they are attached. Ending the service
// (or the process) does not end its transfers; Cancel does.
class TransferService final : public QObject, public IBackgroundTransfers
{
public:
    explicit TransferService(QString journalPath);
    ~TransferService() override;

    DownloadOperationPtr CreateDownload(const QString& group, const QUrl& source, const QString& resultFile,
                                        TransferHeaders headers, const QString& bearerToken) override;
    void Start(const DownloadOperationPtr& operation) override;
    void Attach(const DownloadOperationPtr& operation, const QString& bearerToken) override;
    QList<DownloadOperationPtr> GetCurrentDownloads(const QString& group) override;
    void Cancel(const DownloadOperationPtr& operation) override;

    // Redirects followed for one request at most.
    static constexpr int MaxRedirects = 10;
    // Bytes the network may hold for a transfer before the data is written out.
    static constexpr qint64 ReadBufferSize = 48 << 20;

private:
    struct Transfer;
    void Begin(Transfer& transfer, bool resume);
    void Send(Transfer& transfer, const QUrl& url);
    void OnMetaData(Transfer& transfer);
    void OnData(Transfer& transfer);
    void OnFinished(Transfer& transfer);
    void End(const QUuid& guid, TransferStatus status, const QString& errorText);
    void ReportProgress(Transfer& transfer, bool force);
    void LoadJournal();
    void SaveJournal() const;

    QString _journalPath;
    std::unique_ptr<QNetworkAccessManager> _network;
    QHash<QUuid, std::shared_ptr<Transfer>> _transfers;
    QList<QUuid> _order;
};

} // namespace Quillbeck::Vellix::Platform
