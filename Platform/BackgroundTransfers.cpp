/*
 * Keeps the state of a single download and tells its followers about changes, and holds the one
 * transfer service of the process.
 */
#include "BackgroundTransfers.h"

#include "TransferService.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace Quillbeck::Vellix::Platform {

DownloadOperation::DownloadOperation(QUuid guid, QString group, QUrl source, QString resultFile, TransferHeaders headers)
    : _guid(guid), _group(std::move(group)), _source(std::move(source)), _resultFile(std::move(resultFile)),
      _headers(std::move(headers))
{
}

QString DownloadOperation::ResultFileName() const
{
    return QFileInfo(_resultFile).fileName();
}

void DownloadOperation::Report(TransferProgress progress, QString errorText)
{
    // The first final status stays: a late report changes neither progress nor error text and
    // raises no event.
    if (IsTerminal(_progress.Status))
        return;
    _progress = progress;
    if (progress.Status == TransferStatus::Error)
        _errorText = std::move(errorText);
    // Raised last, so followers already see the new progress and error text.
    ProgressChanged.Raise(this);
}

void DownloadOperation::SetSource(QUrl source, TransferHeaders headers)
{
    _source = std::move(source);
    _headers = std::move(headers);
}

namespace {
std::shared_ptr<IBackgroundTransfers>& Slot()
{
    static std::shared_ptr<IBackgroundTransfers> slot;
    return slot;
}
} // namespace

std::shared_ptr<IBackgroundTransfers> BackgroundTransfers::Service()
{
    auto& slot = Slot();
    // Made on first use if none is installed. Setting a null service brings this default back at
    // the next call.
    if (!slot)
        slot = std::make_shared<TransferService>(
            QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/_transfers.json"));
    return slot;
}

void BackgroundTransfers::SetService(std::shared_ptr<IBackgroundTransfers> service)
{
    Slot() = std::move(service);
}

} // namespace Quillbeck::Vellix::Platform
