// The background downloads of remote books, shared by the three connectors.
#include "Model/Storage/Cloud/CloudConnector.h"

#include "Model/Helpers/ExtensionsHelper.h"
#include "Model/Library.h"
#include "Model/Storage/LocalDataFolders.h"
#include "Model/Storage/StorageManager.h"
#include "Model/Storage/Cloud/CloudErrors.h"

#include "Framework/Utils/ThreadHelper.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace Quillbeck::Vellix::Model::Storage {

Q_LOGGING_CATEGORY(lcDownloads, "vellix.downloads")

using Framework::Utils::ThreadHelper;
using Platform::BackgroundTransfers;
using Platform::DownloadOperation;
using Platform::DownloadOperationPtr;
using Platform::TransferStatus;

namespace {

QString IdText(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces);
}

bool IsFailure(TransferStatus status)
{
    return status == TransferStatus::Error || status == TransferStatus::Canceled;
}

} // namespace

QCoro::Task<int64_t> CloudConnector::GetFileSize(QString)
{
    co_return 0;
}

bool CloudConnector::IsImageEntry(const RemoteItemData& entry) const
{
    return !entry.IsFolder && Helpers::ExtensionsHelper::IsImage(entry.Name);
}

QCoro::Task<QString> CloudConnector::CurrentAccessToken()
{
    co_await LoadCredentials();
    if (!IsLoggedIn())
        throw SignedOutException();
    if (_accessToken.isEmpty())
        co_await RefreshAccessToken();
    const QString token = _accessToken;
    co_return token;
}

QList<DownloadOperationPtr> CloudConnector::CurrentTransfers() const
{
    return BackgroundTransfers::Service()->GetCurrentDownloads(TransferGroupName());
}

QCoro::Task<void> CloudConnector::DownloadBook(BookPtr book)
{
    if (book->Type == BookType::Folder)
        co_await DownloadFolderBook(book);
    else
        co_await DownloadFileBook(book);
}

QCoro::Task<void> CloudConnector::DownloadFileBook(BookPtr book)
{
    const QString token = co_await CurrentAccessToken();
    const QString target = co_await StorageManager::CreateTargetFile(book->Id);
    auto info = GetNewCancellationToken(book);
    try {
        // The size is asked before the transfer starts: a network call between the start
        // and the handler would let a fast download end unheard.
        info->MetadataSize = co_await GetFileSize(book->FullPath);
        const TransferSource source = DownloadSource(book->FullPath);
        auto transfers = BackgroundTransfers::Service();
        auto operation = transfers->CreateDownload(TransferGroupName(), source.Url, target, source.Headers, token);
        FollowFile(info, book, operation);
        transfers->Start(operation);
    } catch (...) {
        if (_cancelTokens.value(book->Id) == info)
            CleanDownload(book->Id);
        throw;
    }
}

QCoro::Task<void> CloudConnector::DownloadFolderBook(BookPtr book)
{
    const QString token = co_await CurrentAccessToken();
    const QString folder = co_await StorageManager::CreateTargetFolder(book->Id);
    auto info = GetNewCancellationToken(book);
    try {
        const RemoteFolderData listing = co_await GetFolderContent(book->FullPath, QString());
        QList<RemoteItemData> pages;
        for (const RemoteItemData& entry : listing.Entries)
            if (IsImageEntry(entry))
                pages.append(entry);
        info->PageCount = int(pages.size());
        auto transfers = BackgroundTransfers::Service();
        for (int index = 0; index < pages.size(); ++index) {
            // A cancellation meanwhile ends the loop.
            if (_cancelTokens.value(book->Id) != info)
                break;
            const QString pageFile = co_await StorageManager::CreateTargetFileForPage(folder, PageFileName(pages[index], index));
            if (_cancelTokens.value(book->Id) != info)
                break;
            const TransferSource source = DownloadSource(pages[index].Path);
            auto operation = transfers->CreateDownload(TransferGroupName(), source.Url, pageFile, source.Headers, token);
            FollowPage(info, book, operation);
            transfers->Start(operation);
        }
    } catch (...) {
        if (_cancelTokens.value(book->Id) == info)
            CleanDownload(book->Id);
        throw;
    }
}

QString CloudConnector::PageFileName(const RemoteItemData& entry, int index)
{
    const QString& name = entry.Name;
    const bool plain = !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/')
        && !name.contains(u'\\') && !name.contains(QChar(0)) && !name.startsWith(u'.');
    if (plain)
        return name;
    // A name that would leave the book's folder: the page keeps its place and its type only.
    static const QRegularExpression suffixPattern(QStringLiteral("^[A-Za-z0-9]{1,8}$"));
    QString suffix = QFileInfo(name).suffix();
    if (!suffixPattern.match(suffix).hasMatch())
        suffix = QFileInfo(entry.Path).suffix();
    if (!suffixPattern.match(suffix).hasMatch())
        suffix = QStringLiteral("jpg");
    return QStringLiteral("page-%1.%2").arg(index + 1, 4, 10, QLatin1Char('0')).arg(suffix.toLower());
}

CloudConnector::InfoPtr CloudConnector::GetNewCancellationToken(const BookPtr& book)
{
    // An earlier entry is replaced: its transfers are not cancelled, but their reports are
    // no longer heard for the book.
    auto info = std::make_shared<DownloadBookInfo>();
    _cancelTokens.insert(book->Id, info);
    return info;
}

void CloudConnector::CleanDownload(const QUuid& bookId)
{
    auto info = _cancelTokens.take(bookId);
    if (info)
        info->Cancel(*BackgroundTransfers::Service());
}

void CloudConnector::FollowFile(const InfoPtr& info, const BookPtr& book, const DownloadOperationPtr& operation)
{
    std::weak_ptr<Book> weakBook = book;
    std::weak_ptr<DownloadBookInfo> weakInfo = info;
    info->Follow(operation, [this, weakInfo, weakBook](DownloadOperation* op) {
        if (auto current = weakInfo.lock())
            OnFileReport(current, weakBook, op);
    });
}

void CloudConnector::FollowPage(const InfoPtr& info, const BookPtr& book, const DownloadOperationPtr& operation)
{
    std::weak_ptr<Book> weakBook = book;
    std::weak_ptr<DownloadBookInfo> weakInfo = info;
    info->Follow(operation, [this, weakInfo, weakBook](DownloadOperation* op) {
        if (auto current = weakInfo.lock())
            OnPageReport(current, weakBook, op);
    });
}

void CloudConnector::FailDownload(const BookPtr& book)
{
    CleanDownload(book->Id);
    ThreadHelper::FireAndForget(book->UpdateDownloadErrored(), "marking a failed download");
}

void CloudConnector::OnFileReport(const InfoPtr& info, std::weak_ptr<Book> weakBook, DownloadOperation* operation)
{
    auto book = weakBook.lock();
    // Only the download the book's bookkeeping stands for is heard; once it ended (or was
    // cancelled by the user) its later reports are not.
    if (!book || _cancelTokens.value(book->Id) != info)
        return;
    const auto progress = operation->Progress();
    if (IsFailure(progress.Status)) {
        qCWarning(lcDownloads) << "Download of" << book->FriendlyName << "failed:" << operation->ErrorText();
        FailDownload(book);
        return;
    }
    const int64_t size = std::max(progress.TotalBytesToReceive, info->MetadataSize);
    if (progress.Status == TransferStatus::Completed || (size > 0 && progress.BytesReceived == size)) {
        CleanDownload(book->Id);
        book->UpdateDownloadCompleted();
        return;
    }
    const int percent = size > 0 ? int(std::floor(double(progress.BytesReceived) / double(size) * 100.0)) : 0;
    book->UpdateDownloadProgress(percent);
}

void CloudConnector::OnPageReport(const InfoPtr& info, std::weak_ptr<Book> weakBook, DownloadOperation* operation)
{
    auto book = weakBook.lock();
    if (!book || _cancelTokens.value(book->Id) != info)
        return;
    const auto progress = operation->Progress();
    if (IsFailure(progress.Status)) {
        qCWarning(lcDownloads) << "A page of" << book->FriendlyName << "failed:" << operation->ErrorText();
        FailDownload(book);
        return;
    }
    if (info->ListOfDownloadedPages.contains(operation->Guid()))
        return;
    const bool finished = progress.Status == TransferStatus::Completed
        || (progress.BytesReceived > 0 && progress.BytesReceived == progress.TotalBytesToReceive);
    if (!finished)
        return;
    ++info->PagesDownloaded;
    info->ListOfDownloadedPages.append(operation->Guid());
    if (info->PagesDownloaded >= info->PageCount) {
        CleanDownload(book->Id);
        book->UpdateDownloadCompleted();
        return;
    }
    book->UpdateDownloadProgress(int(std::floor(info->Progress())));
}

bool CloudConnector::IsFolderDownload(const DownloadOperation& operation)
{
    return Helpers::ExtensionsHelper::IsImage(operation.ResultFileName());
}

BookPtr CloudConnector::GetBookDownload(const DownloadOperation& operation)
{
    const QUuid id(QFileInfo(QFileInfo(operation.ResultFile()).absolutePath()).completeBaseName());
    if (id.isNull())
        return nullptr;
    return Library::Instance().FindBook(id);
}

bool CloudConnector::IsFileOf(const DownloadOperation& operation, const Book& book)
{
    return operation.ResultFileName() == IdText(book.Id);
}

QCoro::Task<void> CloudConnector::ResumeDownloadBook(BookPtr book)
{
    const QList<DownloadOperationPtr> transfers = CurrentTransfers();
    if (transfers.isEmpty())
        co_return;
    // The journal keeps no token: every transfer goes on with a fresh one.
    const QString token = co_await CurrentAccessToken();
    auto service = BackgroundTransfers::Service();
    if (book->Type == BookType::Folder) {
        QList<DownloadOperationPtr> pages;
        for (const auto& operation : transfers)
            if (IsFolderDownload(*operation) && GetBookDownload(*operation) == book)
                pages.append(operation);
        if (pages.isEmpty())
            co_return;
        InfoPtr info = _cancelTokens.value(book->Id);
        if (!info) {
            info = GetNewCancellationToken(book);
            const RemoteFolderData listing = co_await GetFolderContent(book->FullPath, QString());
            int pageCount = 0;
            for (const RemoteItemData& entry : listing.Entries)
                if (IsImageEntry(entry))
                    ++pageCount;
            info->PageCount = pageCount;
            // A page file with some content may be a page cut short: the pages still in the
            // group are those not done.
            info->PagesDownloaded = std::max(0, pageCount - int(pages.size()));
        }
        for (const auto& operation : pages) {
            if (_cancelTokens.value(book->Id) != info)
                break;
            if (info->Follows(operation->Guid()))
                continue;
            FollowPage(info, book, operation);
            service->Attach(operation, token);
        }
        co_return;
    }
    for (const auto& operation : transfers) {
        if (IsFolderDownload(*operation) || !IsFileOf(*operation, *book))
            continue;
        auto info = GetNewCancellationToken(book);
        try {
            info->MetadataSize = co_await GetFileSize(book->FullPath);
        } catch (...) {
            if (_cancelTokens.value(book->Id) == info)
                CleanDownload(book->Id);
            throw;
        }
        FollowFile(info, book, operation);
        service->Attach(operation, token);
        co_return;
    }
}

QCoro::Task<bool> CloudConnector::IsDownloadingBook(BookPtr book)
{
    if (_cancelTokens.contains(book->Id))
        co_return true;
    for (const auto& operation : CurrentTransfers()) {
        if (book->Type == BookType::Folder ? (IsFolderDownload(*operation) && GetBookDownload(*operation) == book)
                                           : IsFileOf(*operation, *book))
            co_return true;
    }
    co_return false;
}

QCoro::Task<void> CloudConnector::CancelDownload(BookPtr book)
{
    CleanDownload(book->Id);
    // Transfers left from an earlier run and not attached yet are stopped too: the user
    // asked for the download to end.
    auto service = BackgroundTransfers::Service();
    for (const auto& operation : CurrentTransfers()) {
        if (book->Type == BookType::Folder ? (IsFolderDownload(*operation) && GetBookDownload(*operation) == book)
                                           : IsFileOf(*operation, *book))
            service->Cancel(operation);
    }
    co_return;
}

QCoro::Task<QList<DownloadingBook>> CloudConnector::GetAllDownloads()
{
    QList<DownloadingBook> result;
    auto service = BackgroundTransfers::Service();
    for (const auto& operation : CurrentTransfers()) {
        BookPtr book;
        const bool page = IsFolderDownload(*operation);
        if (page) {
            book = GetBookDownload(*operation);
        } else {
            const QUuid id(operation->ResultFileName());
            if (!id.isNull())
                book = Library::Instance().FindBook(id);
        }
        if (!book) {
            // Its book left the library (or the name is none of ours): nothing will read it.
            qCInfo(lcDownloads) << "Cancelling a transfer without a book:" << operation->ResultFileName();
            service->Cancel(operation);
            continue;
        }
        if (page) {
            const bool listed = std::any_of(result.begin(), result.end(),
                                            [&book](const DownloadingBook& entry) { return entry.Book == book; });
            if (!listed)
                result.append(DownloadingBook{operation->Guid(), book, 0});
            continue;
        }
        const auto progress = operation->Progress();
        const int percent = progress.TotalBytesToReceive > 0
            ? int(double(progress.BytesReceived) / double(progress.TotalBytesToReceive) * 100.0)
            : 0;
        result.append(DownloadingBook{operation->Guid(), book, percent});
    }
    co_return result;
}

void CloudConnector::CancelAllDownloads()
{
    auto tokens = std::move(_cancelTokens);
    _cancelTokens.clear();
    auto service = BackgroundTransfers::Service();
    for (auto& info : tokens)
        info->Cancel(*service);
}

} // namespace Quillbeck::Vellix::Model::Storage
