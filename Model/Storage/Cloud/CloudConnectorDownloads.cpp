// The background downloads of remote books, shared by the three connectors.
#include "Model/Storage/Cloud/CloudConnector.h"

#include "Model/Helpers/ExtensionsHelper.h"
#include "Model/Library.h"
#include "Model/Storage/LocalDataFolders.h"
#include "Model/Storage/StorageManager.h"
#include "Model/Storage/Cloud/CloudErrors.h"

#include "Framework/Utils/ThreadHelper.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSet>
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

// The form in which a book's id names its download file or folder; the path checks below compare
// against exactly this text.
QString IdText(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces);
}

// A cancelled transfer counts as failed only while the book's bookkeeping stands. CancelDownload
// drops that first, so a user's cancellation does not mark the book as errored.
bool IsFailure(TransferStatus status)
{
    return status == TransferStatus::Error || status == TransferStatus::Canceled;
}

} // namespace

// OnFileReport takes the larger of this size and the transfer's own total, so 0 leaves the
// decision to the transfer.
QCoro::Task<int64_t> CloudConnector::GetFileSize(QString)
{
    co_return 0;
}

// A folder is never a page, even when it carries a name such as "scans.jpg".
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
    // Returned through a local copy, so that co_return cannot move the text out of the member.
    const QString token = _accessToken;
    co_return token;
}

QList<DownloadOperationPtr> CloudConnector::CurrentTransfers() const
{
    return BackgroundTransfers::Service()->GetCurrentDownloads(TransferGroupName());
}

// Returns once the transfers are started, not when the book is complete. From then on OnFileReport
// or OnPageReport drives the book's progress and its end.
QCoro::Task<void> CloudConnector::DownloadBook(BookPtr book)
{
    // Asked again while it runs: the running download goes on, rather than a second one
    // writing the same files unheard.
    if (_cancelTokens.contains(book->Id))
        co_return;
    // Transfers of an earlier run that nobody attached would write into the new target.
    auto service = BackgroundTransfers::Service();
    for (const auto& operation : CurrentTransfers())
        if (BelongsTo(*operation, *book))
            service->Cancel(operation);
    InstallTokenRenewal();
    if (book->Type == BookType::Folder)
        co_await DownloadFolderBook(book);
    else
        co_await DownloadFileBook(book);
}

void CloudConnector::InstallTokenRenewal()
{
    // The service keeps the callback and may call it after the connector is gone. The weak pointer
    // tells RenewTransferToken whether `self` may still be used.
    std::weak_ptr<bool> alive = _transfersAlive;
    CloudConnector* self = this;
    BackgroundTransfers::Service()->SetTokenRenewal(
        TransferGroupName(), [alive, self](QString refused) { return RenewTransferToken(alive, self, std::move(refused)); });
}

// Gives a refused transfer a token to go on with, or an empty one when the connector no longer
// exists. If two transfers are refused with token A and the first has renewed it to B, the second
// arrives with A, finds B held and takes it without another renewal.
QCoro::Task<QString> CloudConnector::RenewTransferToken(std::weak_ptr<bool> alive, CloudConnector* self, QString refused)
{
    if (alive.expired())
        co_return QString();
    // Another request renewed it meanwhile.
    if (!self->_accessToken.isEmpty() && self->_accessToken != refused) {
        const QString current = self->_accessToken;
        co_return current;
    }
    auto renewing = self->RefreshAccessToken();
    const QString token = co_await std::move(renewing);
    co_return token;
}

QCoro::Task<void> CloudConnector::DownloadFileBook(BookPtr book)
{
    // This pointer also stands for ownership of the download. After a wait, an entry in
    // _cancelTokens that differs from it means the download was cancelled or replaced, and this
    // coroutine must not start anything.
    auto info = GetNewCancellationToken(book);
    try {
        const QString target = co_await StorageManager::CreateTargetFile(book->Id);
        if (_cancelTokens.value(book->Id) != info)
            co_return;
        // The size is asked before the transfer starts: a network call between the start
        // and the handler would let a fast download end unheard.
        info->MetadataSize = co_await GetFileSize(book->FullPath);
        // Read after the metadata call, which may have renewed it.
        const QString token = co_await CurrentAccessToken();
        if (_cancelTokens.value(book->Id) != info)
            co_return;
        const TransferSource source = DownloadSource(book->FullPath);
        auto transfers = BackgroundTransfers::Service();
        // Create, follow, start, in this order: the handler is in place before the first report
        // can come. The token is passed apart from the headers because the headers are kept with
        // the transfer and the token is not.
        auto operation = transfers->CreateDownload(TransferGroupName(), source.Url, target, source.Headers, token);
        FollowFile(info, book, operation);
        transfers->Start(operation);
    } catch (...) {
        // Cleans up only its own entry; after a replacement, the entry under this id belongs to a
        // newer download that must go on.
        if (_cancelTokens.value(book->Id) == info)
            CleanDownload(book->Id);
        throw;
    }
}

// Keeps the order of the listing, on which the page numbers and the numbered duplicates of
// PageFileNames depend.
QList<RemoteItemData> CloudConnector::ImageEntries(const RemoteFolderData& listing) const
{
    QList<RemoteItemData> pages;
    for (const RemoteItemData& entry : listing.Entries)
        if (IsImageEntry(entry))
            pages.append(entry);
    return pages;
}

QCoro::Task<void> CloudConnector::DownloadFolderBook(BookPtr book)
{
    auto info = GetNewCancellationToken(book);
    try {
        const QString folder = co_await StorageManager::CreateTargetFolder(book->Id);
        if (_cancelTokens.value(book->Id) != info)
            co_return;
        const RemoteFolderData listing = co_await GetFolderContent(book->FullPath, QString());
        const QList<RemoteItemData> pages = ImageEntries(listing);
        if (pages.isEmpty())
            throw CloudRequestException("The folder holds no images: there is no page to download.");
        // Read after the listing, which may have renewed it.
        const QString token = co_await CurrentAccessToken();
        const QStringList names = PageFileNames(pages);
        // Set before the first page starts. With the count still at 0, the first finished page
        // would satisfy 1 >= 0 in OnPageReport and complete the book.
        info->PageCount = int(pages.size());
        auto transfers = BackgroundTransfers::Service();
        for (int index = 0; index < pages.size(); ++index) {
            // A cancellation meanwhile ends the loop.
            if (_cancelTokens.value(book->Id) != info)
                break;
            const QString pageFile = co_await StorageManager::CreateTargetFileForPage(folder, names[index]);
            if (_cancelTokens.value(book->Id) != info)
                break;
            const TransferSource source = DownloadSource(pages[index].Path);
            auto operation = transfers->CreateDownload(TransferGroupName(), source.Url, pageFile, source.Headers, token);
            FollowPage(info, book, operation);
            // The service runs a few at a time; the others wait without a file or a socket.
            transfers->Start(operation);
        }
    } catch (...) {
        // Pages started before the failure are followed by `info`, so cleaning up ends them as
        // well.
        if (_cancelTokens.value(book->Id) == info)
            CleanDownload(book->Id);
        throw;
    }
}

// Gives the same names for the same list in the same order. ResumeDownloadBook relies on this: it
// builds the names again from a new listing and matches them with the files of the remaining
// transfers, so a changed naming rule would orphan transfers begun under the old one.
QStringList CloudConnector::PageFileNames(const QList<RemoteItemData>& pages)
{
    QStringList names;
    QSet<QString> taken;
    for (int index = 0; index < pages.size(); ++index) {
        QString name = PageFileName(pages[index], index);
        // Services allow twins, and a made-up name may be a real one: the later page gets a
        // number, so that no page overwrites another. Compared without case, for the disks
        // that ignore it.
        if (taken.contains(name.toLower())) {
            const QFileInfo info(name);
            const QString base = info.completeBaseName();
            const QString suffix = info.suffix();
            // For "a.jpg", "A.jpg", "a (2).jpg" the second page becomes "A (2).jpg". The third
            // then collides with that name and becomes "a (2) (2).jpg".
            for (int n = 2;; ++n) {
                const QString candidate = suffix.isEmpty() ? QStringLiteral("%1 (%2)").arg(base).arg(n)
                                                           : QStringLiteral("%1 (%2).%3").arg(base).arg(n).arg(suffix);
                if (!taken.contains(candidate.toLower())) {
                    name = candidate;
                    break;
                }
            }
        }
        // The final name is recorded, not the one the service gave, so that later pages are also
        // checked against the numbered names.
        taken.insert(name.toLower());
        names.append(name);
    }
    return names;
}

QString CloudConnector::PageFileName(const RemoteItemData& entry, int index)
{
    const QString& name = entry.Name;
    // A plain name is a single path component that does not begin with a dot. Separators, "..",
    // and a null character are what could lead the file elsewhere or cut its name short.
    const bool plain = !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/')
        && !name.contains(u'\\') && !name.contains(QChar(0)) && !name.startsWith(u'.');
    if (plain)
        return name;
    // A name that would leave the book's folder: the page keeps its place and its type only.
    static const QRegularExpression suffixPattern(QStringLiteral("^[A-Za-z0-9]{1,8}$"));
    // The type is taken from the name, then from the path, then assumed to be jpg. It has to
    // remain an image type, because IsFolderDownload recognises a page by its file name.
    QString suffix = QFileInfo(name).suffix();
    if (!suffixPattern.match(suffix).hasMatch())
        suffix = QFileInfo(entry.Path).suffix();
    if (!suffixPattern.match(suffix).hasMatch())
        suffix = QStringLiteral("jpg");
    // The first page, named "x/y.PNG", becomes "page-0001.png". Four digits are the minimum width,
    // so the page at index 9999 becomes "page-10000".
    return QStringLiteral("page-%1.%2").arg(index + 1, 4, 10, QLatin1Char('0')).arg(suffix.toLower());
}

CloudConnector::InfoPtr CloudConnector::GetNewCancellationToken(const BookPtr& book)
{
    // An earlier entry's transfers would go on unheard, writing the same files: they end.
    if (auto replaced = _cancelTokens.take(book->Id))
        replaced->Cancel(*BackgroundTransfers::Service());
    auto info = std::make_shared<DownloadBookInfo>();
    _cancelTokens.insert(book->Id, info);
    return info;
}

// The entry is taken out before the transfers are cancelled, so reports caused by the cancelling
// find no entry and are ignored. Successful downloads end here too, and an unknown id does
// nothing.
void CloudConnector::CleanDownload(const QUuid& bookId)
{
    auto info = _cancelTokens.take(bookId);
    if (info)
        info->Cancel(*BackgroundTransfers::Service());
}

void CloudConnector::FollowFile(const InfoPtr& info, const BookPtr& book, const DownloadOperationPtr& operation)
{
    // The callback keeps neither the book nor the bookkeeping alive; when either is gone, the
    // report is dropped.
    std::weak_ptr<Book> weakBook = book;
    std::weak_ptr<DownloadBookInfo> weakInfo = info;
    info->Follow(operation, [this, weakInfo, weakBook](DownloadOperation* op) {
        if (auto current = weakInfo.lock())
            OnFileReport(current, weakBook, op);
    });
}

// Called once for each page with the same `info`, which is where the finished pages of the book
// are counted together.
void CloudConnector::FollowPage(const InfoPtr& info, const BookPtr& book, const DownloadOperationPtr& operation)
{
    std::weak_ptr<Book> weakBook = book;
    std::weak_ptr<DownloadBookInfo> weakInfo = info;
    info->Follow(operation, [this, weakInfo, weakBook](DownloadOperation* op) {
        if (auto current = weakInfo.lock())
            OnPageReport(current, weakBook, op);
    });
}

// One failed page ends the whole folder book, as the clean-up cancels the other pages with it. The
// book's update is a coroutine and the report handlers are not, so it runs unawaited.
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
    // Either source may not know the size. A metadata size of 2000 with a transfer total of 0
    // gives 2000; with both at 0 the progress stays at 0 and only the Completed status ends the
    // download.
    const int64_t size = std::max(progress.TotalBytesToReceive, info->MetadataSize);
    if (progress.Status == TransferStatus::Completed || (size > 0 && progress.BytesReceived == size)) {
        // Cleaned up before the book is told: the download may end here on its byte count, and a
        // Completed report that follows must not complete the book a second time.
        CleanDownload(book->Id);
        book->UpdateDownloadCompleted();
        return;
    }
    // Rounded down, so 999 of 1000 bytes shows 99 and not 100 before the download has ended.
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
    // A page can look finished twice, first by its byte count and then by its status. Its id in
    // this list makes it count once.
    if (info->ListOfDownloadedPages.contains(operation->Guid()))
        return;
    // Without the test for more than 0 bytes, a transfer that has received nothing and does not
    // know its total would pass as finished, 0 being equal to 0.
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
    // The book's progress moves when a page ends; reports from within a page return earlier.
    book->UpdateDownloadProgress(int(std::floor(info->Progress())));
}

// Tells pages from single files by name alone: a single-file book is stored under its bare id,
// without an extension, while a page has an image's name.
bool CloudConnector::IsFolderDownload(const DownloadOperation& operation)
{
    return Helpers::ExtensionsHelper::IsImage(operation.ResultFileName());
}

namespace {
// Cleaned, because the callers compare paths as text.
QString DownloadsFolder()
{
    return QDir::cleanPath(LocalDataFolders::LocalFolder() + QStringLiteral("/downloads"));
}
} // namespace

// Finds the book from where the transfer writes. For "downloads/<id>/001.jpg" the file's folder is
// named by the id and lies directly in the downloads folder, so the id is looked up in the
// library. A file at another depth, or a folder name that is no id, gives null.
BookPtr CloudConnector::GetBookDownload(const DownloadOperation& operation)
{
    const QFileInfo folder(QFileInfo(operation.ResultFile()).absolutePath());
    if (QDir::cleanPath(folder.absolutePath()) != DownloadsFolder())
        return nullptr;
    const QUuid id(folder.completeBaseName());
    if (id.isNull())
        return nullptr;
    return Library::Instance().FindBook(id);
}

bool CloudConnector::IsFileOf(const DownloadOperation& operation, const Book& book)
{
    return operation.ResultFileName() == IdText(book.Id) && IsInBooksFolder(operation, book);
}

bool CloudConnector::IsInBooksFolder(const DownloadOperation& operation, const Book& book)
{
    // Cleaning resolves "..", so a path such as "downloads/<id>/../other" is compared as
    // "downloads/other" and does not match.
    const QString file = QDir::cleanPath(QFileInfo(operation.ResultFile()).absoluteFilePath());
    const QString own = DownloadsFolder() + u'/' + IdText(book.Id);
    if (book.Type != BookType::Folder)
        return file == own;
    // The page has to lie directly in the book's folder; one in a subfolder does not match.
    return QDir::cleanPath(QFileInfo(file).absolutePath()) == own;
}

// Decided from the given book alone, without a look into the library as in GetBookDownload.
bool CloudConnector::BelongsTo(const DownloadOperation& operation, const Book& book)
{
    if (book.Type == BookType::Folder)
        return IsFolderDownload(operation) && IsInBooksFolder(operation, book);
    return !IsFolderDownload(operation) && IsFileOf(operation, book);
}

// Takes up transfers that exist in the service but that this process does not follow yet. Pages
// are matched by file name with a new listing of the folder; a single file is matched by the
// book's id. Without such transfers nothing happens and no new download is started.
QCoro::Task<void> CloudConnector::ResumeDownloadBook(BookPtr book)
{
    const QList<DownloadOperationPtr> transfers = CurrentTransfers();
    if (transfers.isEmpty())
        co_return;
    InstallTokenRenewal();
    auto service = BackgroundTransfers::Service();
    // The journal keeps no token: every transfer goes on with a fresh one. It is a file:
    // where a transfer reads from is rebuilt from the book, never taken from it.
    if (book->Type == BookType::Folder) {
        QList<DownloadOperationPtr> pages;
        for (const auto& operation : transfers)
            if (IsFolderDownload(*operation) && GetBookDownload(*operation) == book && IsInBooksFolder(*operation, *book))
                pages.append(operation);
        // When the book is already followed, only the pages not yet followed are attached, and the
        // existing page counts stay as they are.
        InfoPtr info = _cancelTokens.value(book->Id);
        if (info)
            pages.removeIf([&info](const DownloadOperationPtr& operation) { return info->Follows(operation->Guid()); });
        if (pages.isEmpty())
            co_return;
        const bool rebuild = !info;
        if (rebuild)
            info = GetNewCancellationToken(book);
        // Maps the file name a page is stored under to its entry in the new listing, which
        // supplies the path to read from.
        QHash<QString, RemoteItemData> byName;
        try {
            const RemoteFolderData listing = co_await GetFolderContent(book->FullPath, QString());
            const QList<RemoteItemData> entries = ImageEntries(listing);
            const QStringList names = PageFileNames(entries);
            for (int index = 0; index < entries.size(); ++index)
                byName.insert(names[index], entries[index]);
            // A page file with some content may be a page cut short: the pages still in the
            // group are those not done.
            if (rebuild)
                info->PageCount = int(entries.size());
        } catch (...) {
            if (_cancelTokens.value(book->Id) == info)
                CleanDownload(book->Id);
            throw;
        }
        const QString token = co_await CurrentAccessToken();
        if (_cancelTokens.value(book->Id) != info)
            co_return;
        QList<DownloadOperationPtr> known;
        for (const auto& operation : pages) {
            if (byName.contains(operation->ResultFileName())) {
                known.append(operation);
            } else {
                // No longer a page of the folder: nothing of the journal's entry is used.
                qCInfo(lcDownloads) << "Cancelling a page transfer that the folder no longer has";
                service->Cancel(operation);
            }
        }
        // Without a rebuild, an earlier download of the book is still followed and goes on, so
        // finding no page to attach is no failure.
        if (known.isEmpty() && rebuild) {
            CleanDownload(book->Id);
            throw CloudRequestException("The pages left to download are no longer in the folder.");
        }
        // With 10 images in the folder and 3 transfers left, 7 pages count as done, and the third
        // of those left to finish brings the count to 10 and completes the book.
        if (rebuild)
            info->PagesDownloaded = std::max(0, info->PageCount - int(known.size()));
        for (const auto& operation : known) {
            if (_cancelTokens.value(book->Id) != info)
                break;
            const TransferSource source = DownloadSource(byName.value(operation->ResultFileName()).Path);
            // Followed before it is attached, so that a page ending quickly is still heard.
            FollowPage(info, book, operation);
            service->AttachFrom(operation, token, source.Url, source.Headers);
        }
        co_return;
    }
    for (const auto& operation : transfers) {
        if (IsFolderDownload(*operation) || !IsFileOf(*operation, *book))
            continue;
        // Already followed: taking a new entry below would cancel the running transfer.
        if (auto followed = _cancelTokens.value(book->Id); followed && followed->Follows(operation->Guid()))
            co_return;
        auto info = GetNewCancellationToken(book);
        QString token;
        try {
            info->MetadataSize = co_await GetFileSize(book->FullPath);
            token = co_await CurrentAccessToken();
        } catch (...) {
            if (_cancelTokens.value(book->Id) == info)
                CleanDownload(book->Id);
            throw;
        }
        // The user may have cancelled during the two calls above; attaching now would bring the
        // download back.
        if (_cancelTokens.value(book->Id) != info)
            co_return;
        const TransferSource source = DownloadSource(book->FullPath);
        FollowFile(info, book, operation);
        service->AttachFrom(operation, token, source.Url, source.Headers);
        co_return;
    }
}

// Also true for transfers that are left from an earlier run and not attached yet, so true does not
// mean that progress is being reported.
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
    // The entry goes first, so that the cancellations are not heard as a failure of the book.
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

// Lists one entry for each book. Transfers that lead to no book are cancelled on the way, so the
// call is more than a query.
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
            // The name alone does not decide: a file named by the id but lying outside the book's
            // place is treated as having no book.
            if (book && !IsInBooksFolder(*operation, *book))
                book = nullptr;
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
            // A folder book is listed once, under the id of the first of its pages found. Its
            // percentage is 0 here because one page says nothing about the whole book.
            if (!listed)
                result.append(DownloadingBook{operation->Guid(), book, 0});
            continue;
        }
        const auto progress = operation->Progress();
        // 50 of 200 bytes gives 25; an unknown total gives 0.
        const int percent = progress.TotalBytesToReceive > 0
            ? int(double(progress.BytesReceived) / double(progress.TotalBytesToReceive) * 100.0)
            : 0;
        result.append(DownloadingBook{operation->Guid(), book, percent});
    }
    co_return result;
}

void CloudConnector::CancelAllDownloads()
{
    // The entries are moved out before the transfers are cancelled, so reports that arrive
    // meanwhile find no entry and cannot change the table being walked. Only followed downloads
    // end here; transfers not attached yet are left alone.
    auto tokens = std::move(_cancelTokens);
    // A moved-from container has no promised content, so it is emptied explicitly.
    _cancelTokens.clear();
    auto service = BackgroundTransfers::Service();
    for (auto& info : tokens)
        info->Cancel(*service);
}

} // namespace Quillbeck::Vellix::Model::Storage
