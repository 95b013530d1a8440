/*
 * Stands in for a transfer service by changing the state of its operations directly, within the
 * call. Created and restored operations both go into _all, from which the current downloads of a
 * group are filtered. After Start or Attach has reported Running, a test drives the operation
 * through Report, unless EndOnStart finishes it at once. The main calls leave a "Verb:file name"
 * entry in Calls, so a test can check their order.
 */
#include "MemoryBackgroundTransfers.h"

#include <QFile>

#include <stdexcept>

namespace Quillbeck::Vellix::Platform {

DownloadOperationPtr MemoryBackgroundTransfers::CreateDownload(const QString& group, const QUrl& source,
                                                               const QString& resultFile, TransferHeaders headers,
                                                               const QString& bearerToken)
{
    // Checked before anything is recorded, so a refused call leaves no operation behind. Header
    // names ignore case, hence the comparison; the token has its own parameter.
    for (const auto& header : headers)
        if (header.first.compare("Authorization", Qt::CaseInsensitive) == 0)
            throw std::invalid_argument("The Authorization header is not kept with a transfer");
    auto operation = std::make_shared<DownloadOperation>(QUuid::createUuid(), group, source, resultFile, std::move(headers));
    Tokens.insert(operation->Guid(), bearerToken);
    Created.append(operation);
    _all.append(operation);
    Calls << QStringLiteral("Create:") + operation->ResultFileName();
    return operation;
}

void MemoryBackgroundTransfers::Start(const DownloadOperationPtr& operation)
{
    Calls << QStringLiteral("Start:") + operation->ResultFileName();
    // Running is reported even when EndOnStart follows, so listeners see both steps.
    operation->Report({0, 0, TransferStatus::Running});
    if (EndOnStart) {
        // The file is written before Completed is reported, so a listener that opens it at once
        // finds the content.
        if (*EndOnStart == TransferStatus::Completed) {
            QFile file(operation->ResultFile());
            if (file.open(QIODevice::WriteOnly))
                file.write(Content);
        }
        // The default Content "data" gives 4 of 4 bytes; an end other than Completed reports 0 of
        // 0.
        const int64_t size = *EndOnStart == TransferStatus::Completed ? Content.size() : 0;
        operation->Report({size, size, *EndOnStart});
    }
}

void MemoryBackgroundTransfers::Attach(const DownloadOperationPtr& operation, const QString& bearerToken)
{
    Calls << QStringLiteral("Attach:") + operation->ResultFileName();
    Tokens.insert(operation->Guid(), bearerToken);
    // Only the status of this copy changes: a transfer paused at 300 of 1000 continues as Running
    // at 300 of 1000.
    auto progress = operation->Progress();
    progress.Status = TransferStatus::Running;
    operation->Report(progress);
}

void MemoryBackgroundTransfers::AttachFrom(const DownloadOperationPtr& operation, const QString& bearerToken,
                                           const QUrl& source, TransferHeaders headers)
{
    // The new source must be set before Attach reports Running to listeners. Calls then shows a
    // plain "Attach:" entry.
    operation->SetSource(source, std::move(headers));
    Attach(operation, bearerToken);
}

void MemoryBackgroundTransfers::SetTokenRenewal(const QString& group, TokenRenewal renewal)
{
    // Only stored, for the test to call itself; a second renewal for the same group replaces the
    // first.
    Renewals.insert(group, std::move(renewal));
}

QList<DownloadOperationPtr> MemoryBackgroundTransfers::GetCurrentDownloads(const QString& group)
{
    QList<DownloadOperationPtr> result;
    // Finished operations stay in _all and are merely left out of the answer.
    for (const auto& operation : _all)
        if (operation->Group() == group && !IsTerminal(operation->Progress().Status))
            result.append(operation);
    return result;
}

void MemoryBackgroundTransfers::Cancel(const DownloadOperationPtr& operation)
{
    Calls << QStringLiteral("Cancel:") + operation->ResultFileName();
    auto progress = operation->Progress();
    progress.Status = TransferStatus::Canceled;
    operation->Report(progress);
}

// Enters _all only, not Created, Tokens or Calls, so a test can tell restored transfers from those
// the model asked for.
DownloadOperationPtr MemoryBackgroundTransfers::AddPaused(const QString& group, const QUrl& source,
                                                          const QString& resultFile, int64_t received, int64_t total)
{
    auto operation = std::make_shared<DownloadOperation>(QUuid::createUuid(), group, source, resultFile, TransferHeaders{});
    operation->Report({received, total, TransferStatus::Paused});
    _all.append(operation);
    return operation;
}

void MemoryBackgroundTransfers::Report(const DownloadOperationPtr& operation, int64_t received, int64_t total,
                                       TransferStatus status)
{
    operation->Report({received, total, status});
}

} // namespace Quillbeck::Vellix::Platform
