#pragma once
#include "Framework/Utils/Event.h"
#include "Model/BookStatus.h"
#include "Model/BookType.h"
#include "Model/FolderType.h"
#include "Model/Helpers/ImageHelper.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <memory>
#include <optional>

namespace Quillbeck::Vellix::Model {

namespace Storage {
struct BookRow;
}

// One book of the library: a comic archive, a PDF or EPUB document or a folder of images,
// or a single file opened outside the library (an isolated book). A main-thread object:
// pool work gets a snapshot (Storage::BookRow), never the book itself.
class Book : public std::enable_shared_from_this<Book>
{
public:
    struct DownloadProgressEventArgs
    {
        explicit DownloadProgressEventArgs(int percent) : Percent(percent) {}
        int Percent = 0;
    };
    using DownloadProgressEvent = Framework::Utils::Event<Book*, const DownloadProgressEventArgs&>;
    using DownloadProgressEventHandler = DownloadProgressEvent::Handler;

    // The empty record that the readers fill: empty Id, null texts, zeros, no status, Cbr.
    Book() = default;
    // A new book at that path; the friendly name defaults to the file name without extension.
    Book(const QString& fullPath, const QString& friendlyName);
    Book(const Book&) = delete;
    Book& operator=(const Book&) = delete;

    // Fails with an argument error when the extension is not a book extension.
    static std::shared_ptr<Book> CreateFromFile(const QString& filePath);
    static std::shared_ptr<Book> CreateFromFolder(const QString& path, const QString& displayName);
    // A book opened outside the library; it is never saved.
    static std::shared_ptr<Book> CreateIsolatedFromFile(const QString& filePath,
                                                        const QString& displayName = {});

    // Stored fields, in the order of the books table.
    QUuid Id;
    QDateTime DateCreate;
    std::optional<QDateTime> DateLastRead;
    QString FileName;
    QString FriendlyName;
    QString FullPath;
    int32_t CurrentPage = 0;
    int32_t PageCount = 0;
    bool IsMangaSet = false;
    bool IsManga = false;
    double ScrollOffsetX = 0;
    double ScrollOffsetY = 0;
    QString Color;
    QUuid FolderId;
    BookType Type = BookType::Cbr;
    bool HasThumbnail = false;
    bool HasLargeThumbnail = false;
    bool HasWideThumbnail = false;
    int32_t FailedThumbnailCount = 0;
    bool IsPortrait = false;
    bool IsRemote = false;
    bool IsDownloading = false;
    bool IsDownloaded = false;
    Model::FolderType FolderType = Model::FolderType::Local;
    bool IsCopiedLocally = false;
    int32_t TotalBytes = 0;
    bool IsFavorite = false;
    bool IsHidden = false;
    bool IsAvailableInKidsCorner = false;
    std::optional<QDateTime> LocalSaveDate;
    std::optional<int32_t> SyncSize;

    DownloadProgressEvent DownloadProgress;
    DownloadProgressEvent DownloadCompleted;
    DownloadProgressEvent DownloadErrored;

    // The stored status when one is set; otherwise derived from the position.
    BookStatus Status() const;
    // Stores a status (the derivation no longer applies until it is cleared with nothing).
    void SetStatus(std::optional<BookStatus> status) { _status = status; }
    std::optional<BookStatus> StoredStatus() const { return _status; }

    bool IsIsolatedFile() const { return _isIsolatedFile; }
    QString IsolatedFilePath() const { return _isolatedFile; }
    bool DownloadErroredFlag() const { return _downloadErrored; }

    // False only for an isolated file whose content is not on the device; Linux has no
    // placeholder files, so an isolated file is local while it exists.
    bool IsLocal() const;
    bool IsOnLocalNetwork() const;
    bool IsEligibleForBackground() const;
    // Same as IsEligibleForBackground with the show-hidden setting given, for pool work.
    bool IsEligibleForBackground(bool showHiddenElements) const;

    QCoro::Task<void> SetCurrentPage(int page);
    QCoro::Task<void> SetPageCount(int count);
    QCoro::Task<void> SaveScrollOffset(double x, double y);

    // Copies the stored values of `book` (not the isolated state, TotalBytes or handlers).
    void SetFields(const Book* book);
    QCoro::Task<void> Save();
    QCoro::Task<void> SaveAndSync();
    QCoro::Task<void> Load();
    QCoro::Task<void> LoadDataFrom(std::shared_ptr<Book> book);

    // "ms-appdata:///local/thumbnails/<thumbnail file name>".
    QString GetThumbnailUrl(Helpers::ImageHelper::ThumbnailSize size) const;

    // Every word occurs in FriendlyName, ignoring case and accents; true for no words.
    bool Matches(const QStringList& searchWords) const;

    // Where the book's content is: the isolated file, the downloaded copy, or the file or
    // folder inside its library folder. A path that would leave the library folder fails
    // with UnauthorizedAccessException, a remote book without its copy with
    // InvalidOperationException, a missing item with FileNotFoundException.
    QCoro::Task<QString> GetStorageItem();

    // Download state. Download and ResumeDownload never fail: a failure turns the book to
    // the failed state through UpdateDownloadErrored. The download manager hears of a
    // download's start once the transfer is under way, and of its end only when it heard
    // of its start.
    QCoro::Task<void> Download();
    QCoro::Task<void> ResumeDownload();
    // Cancels the download and discards the partial copy.
    QCoro::Task<void> CancelDownload();
    // Whether the connector has a running download of this remote, not downloaded book.
    QCoro::Task<bool> IsDownloadingBook();
    // Called by the connector; the percent is held to -1 (not measurable) .. 100.
    void UpdateDownloadProgress(int percent);
    // Called by the connector at the end of a transfer; the new state is saved.
    void UpdateDownloadCompleted();
    // Called by the connector when a transfer fails.
    QCoro::Task<void> UpdateDownloadErrored();

    // Copies a network book into the downloads folder, or removes that copy.
    QCoro::Task<void> CopyBookToLocal();
    QCoro::Task<void> RemoveDownloadedBook();

    // The size that recognises the book on the user's other devices, kept once known. Sizes
    // are counted in 64 bits and stored as their low 32 bits (two's complement), so a file
    // of 2 GiB or more gets the same value on every device.
    QCoro::Task<int32_t> GetSyncSize();
    static int32_t TruncateSyncSize(int64_t size);

private:
    friend struct Storage::BookRow;

    std::optional<BookStatus> _status;
    // The dates' ticks exactly as stored (finer than QDateTime keeps): a date saved again
    // unchanged is written with them, so nothing drifts. 0 when nothing was read.
    int64_t _dateCreateTicks = 0;
    int64_t _dateLastReadTicks = 0;
    int64_t _localSaveDateTicks = 0;
    bool _isIsolatedFile = false;
    QString _isolatedFile;
    bool _downloadErrored = false;
    // The download manager counts this book's download as running.
    bool _downloadCounted = false;

    void ReportDownloadStarted();
    void ReportDownloadFinished();
};

using BookPtr = std::shared_ptr<Book>;

} // namespace Quillbeck::Vellix::Model
