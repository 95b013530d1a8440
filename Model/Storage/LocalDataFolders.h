#pragma once
#include "Model/Helpers/ImageHelper.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUuid>

namespace Quillbeck::Vellix::Model::Storage {

// The "thumbnails", "cache" and "downloads" folders of the local data folder and the names
// of their entries. Every call blocks (file system) and takes values only, so StorageManager
// runs it on the pool. Getters create their folder when it is missing; two callers racing
// to create it both succeed.
class LocalDataFolders
{
public:
    using ThumbnailSize = Helpers::ImageHelper::ThumbnailSize;

    static inline const QString _thumbnailsFolderName = QStringLiteral("thumbnails");
    static inline const QString _cacheFolderName = QStringLiteral("cache");
    static inline const QString _downloadsFolderName = QStringLiteral("downloads");

    // The local data folder itself (created when missing).
    static QString LocalFolder();
    static QString IdText(const QUuid& bookId) { return bookId.toString(QUuid::WithoutBraces); }

    static QString GetThumbnailName(const QUuid& bookId, ThumbnailSize size);
    // The thumbnail as a file URL (what image sources and launchers take on Linux).
    static QString GetBookThumbnailUrl(const QUuid& bookId, ThumbnailSize size);

    static QString GetThumbnailsFolder();
    static QString GetCacheFolder();
    static QString GetBookCacheFolder(const QUuid& bookId);
    static QString GetDownloadsFolder();

    // Replaces the thumbnail file with `thumbnail`.
    static void SaveBookThumbnail(const QUuid& bookId, const QByteArray& thumbnail, ThumbnailSize size);
    // The thumbnail's path; FileNotFoundException when there is none.
    static QString GetBookThumbnailPath(const QUuid& bookId, ThumbnailSize size);

    // The downloaded copy (a folder for a folder book); FileNotFoundException when absent.
    static QString GetDownloadedBook(const QUuid& bookId, bool isFolderBook);
    // A new empty file, or a new empty folder, named by the id text.
    static QString CreateTargetFile(const QUuid& bookId);
    static QString CreateTargetFolder(const QUuid& bookId);
    // A new empty page file in `folder`. The name comes from a remote service: anything that
    // is not a single plain file name (separators, "..", NUL, empty) is refused with
    // ArgumentException, and so is a result that would lie outside the folder.
    static QString CreateTargetFileForPage(const QString& folder, const QString& pageName);
    // Page files of a downloaded folder book that have content.
    static int GetDownloadedPagesCount(const QUuid& bookId, bool isFolderBook);
    static void CopyBookToLocal(const QString& bookItemPath, const QUuid& bookId, bool isFolderBook);
    // Failures, a missing copy included, are swallowed.
    static void RemoveDownloadedBook(const QUuid& bookId, bool isFolderBook);
    // Moves the user's own book to the trash. Only a local book whose path lies inside one
    // of `libraryFolders` (the granted local library folders) qualifies; anything else fails
    // with UnauthorizedAccessException and nothing is touched.
    static void DeleteBookFromDevice(const QString& fullPath, bool isFolderBook, bool isRemote,
                                     const QStringList& libraryFolders);

    // Whether `path`, with symbolic links resolved, lies strictly inside `folder`.
    static bool IsInside(const QString& path, const QString& folder);

private:
    static QString GetOrCreate(const QString& parent, const QString& name);
};

} // namespace Quillbeck::Vellix::Model::Storage
