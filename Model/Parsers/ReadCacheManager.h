#pragma once
#include "Model/Parsers/PageInfo.h"

#include <QBuffer>
#include <QString>
#include <QUuid>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace Quillbeck::Vellix::Model::Parsers {

// What the reading view did to a page before storing it. A cached page is only served for
// the processing it was made with: pages stored under other settings are dropped.
struct PageProcessing
{
    bool NightMode = false;
    double Whites = 0, R = 0, G = 0, B = 0;
    bool Crop = false;
    std::optional<int> TargetWidth;
    std::optional<int> TargetHeight;

    // A stable text of the values, kept beside the pages.
    QString Key() const;
    bool operator==(const PageProcessing& other) const { return Key() == other.Key(); }
};

// The on-disk cache of the finished pages of the one book being read, under
// "cache/<book id>/<page number>" in the local data folder. Main thread only; the file work
// runs on the pool.
//
// Every call names the book and the processing its page is (to be) made with, and is
// answered only for the book and processing the cache was last initialised with: a late
// store of a page of another book, or of a page made before night mode or cropping
// changed, is dropped, and a question about one is answered "not cached". The check and the
// work that depends on it happen under one hold of the cache's one-slot lock, waited for at
// most 2000 ms:
// - IsPageInCache answers false and AddPageToCache stores nothing when the wait ends
//   without the lock (the reading view then uses the parser);
// - Initialize, GetPageFromCache and Clear fail with TimeoutException.
// A failed store disables the cache until the process ends.
class ReadCacheManager
{
public:
    ReadCacheManager() = delete;

    // The page's file name: its number in decimal digits.
    static QString GetFileName(int pageNumber);

    // Makes the cache hold `bookId` made with `processing`: the other books' folders are
    // deleted, the book's pages on disk are indexed, and those stored with other processing
    // are deleted.
    static QCoro::Task<void> Initialize(QUuid bookId, PageProcessing processing = {});
    static QCoro::Task<bool> IsPageInCache(QUuid bookId, PageProcessing processing, int pageNumber);
    // A new in-memory stream with the page's bytes, positioned at its end (PageInfo rewinds
    // it). Fails with InvalidOperationException "cache feature is disabled" or
    // ArgumentException "pageNumber not found in cache" (also for another book or processing).
    static QCoro::Task<std::unique_ptr<QBuffer>> GetPageFromCache(QUuid bookId, PageProcessing processing,
                                                                  int pageNumber);
    // Stores the page's bytes from the stream's position to its end (taken at the call).
    // The file is replaced atomically, so a crash never leaves a half-written page under the
    // page's name. A failure deletes the page and disables the cache; the caller sees a
    // normal completion.
    static QCoro::Task<void> AddPageToCache(QUuid bookId, PageProcessing processing, int pageNumber,
                                            const PageInfo& pageInfo);
    // Deletes every book's pages; the "cache" folder itself stays.
    static QCoro::Task<void> Clear();

    static bool IsEnabled();
    // The in-memory state of a fresh process (tests of restarts).
    static void ResetForTesting();

    // The folders as the storage layer names them (LocalDataFolders), without creating them.
    static QString CacheFolder();
    static QString BookCacheFolder(const QUuid& bookId);
};

} // namespace Quillbeck::Vellix::Model::Parsers
