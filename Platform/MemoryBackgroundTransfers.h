#pragma once
#include "BackgroundTransfers.h"

#include <QHash>
#include <QStringList>

#include <optional>

namespace Quillbeck::Vellix::Platform {

// The transfer service for model tests: nothing goes on the network; the test reports each
// transfer's progress itself and reads what was asked.
class MemoryBackgroundTransfers final : public IBackgroundTransfers
{
public:
    DownloadOperationPtr CreateDownload(const QString& group, const QUrl& source, const QString& resultFile,
                                        TransferHeaders headers, const QString& bearerToken) override;
    void Start(const DownloadOperationPtr& operation) override;
    void Attach(const DownloadOperationPtr& operation, const QString& bearerToken) override;
    void AttachFrom(const DownloadOperationPtr& operation, const QString& bearerToken, const QUrl& source,
                    TransferHeaders headers) override;
    QList<DownloadOperationPtr> GetCurrentDownloads(const QString& group) override;
    void Cancel(const DownloadOperationPtr& operation) override;
    void SetTokenRenewal(const QString& group, TokenRenewal renewal) override;

    // A transfer left by an earlier run, as the journal would give it back.
    DownloadOperationPtr AddPaused(const QString& group, const QUrl& source, const QString& resultFile,
                                   int64_t received = 0, int64_t total = 0);
    // Reports for the transfer as the network would.
    void Report(const DownloadOperationPtr& operation, int64_t received, int64_t total, TransferStatus status);

    // The transfers in creation order, and the bearer token each was last given.
    QList<DownloadOperationPtr> Created;
    QHash<QUuid, QString> Tokens;
    QStringList Calls;
    QHash<QString, TokenRenewal> Renewals;
    // Ends a transfer with this status as soon as it starts (a very fast download).
    std::optional<TransferStatus> EndOnStart;
    // Bytes written to the result file when a transfer completes on start.
    QByteArray Content = QByteArrayLiteral("data");

private:
    QList<DownloadOperationPtr> _all;
};

} // namespace Quillbeck::Vellix::Platform
