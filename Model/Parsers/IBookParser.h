#pragma once
#include "Model/Parsers/PageInfo.h"
#include "Model/Parsers/PageRequest.h"

#include <QByteArray>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>

namespace Quillbeck::Vellix::Model::Parsers {

// How every book format is read: open the book, count its pages, hand out one page on
// request, and make a thumbnail image without opening the whole book.
//
// Threads. Every call is made on the main thread and every task resumes there; parser
// state is changed only on the main thread. GetPageCount and Dispose return at once and
// never block. Open, GetPage and GetThumbnail send their blocking work (file reads,
// decompression, rendering) to the thread pool; that work gets copies (paths, entry names,
// flags) and returns values, so it never touches the parser itself.
//
// Order of calls. Reading: Open, GetPageCount, any number of GetPage in any order, Dispose.
// Thumbnail: GetThumbnail, Dispose. Background image: Open, GetPage(0), Dispose. Open is
// called once per parser; to reopen a book, dispose the parser and take a new one from
// BookParserFactory. Open and GetThumbnail are not overlapped with other calls on the same
// parser; GetPage calls may overlap each other, also for the same page.
//
// Cancellation. A request is cancelled by PageRequest::Cancel(), and every running task of
// a parser is cancelled by Dispose() or by destroying the parser. A cancelled task ends
// with OperationCanceledException: never a partial page, never a page of a parser that is
// gone, and nothing freed is touched. Work already on the pool may run to its end, but its
// result is dropped. A task that completed before the cancellation keeps its result (tasks
// start at once, and one whose pool work was quick may be complete when the call returns:
// check isReady() before expecting a cancellation).
//
// Failures (exception kinds of Framework/Utils/Exceptions.h, with the reason in what()):
// - FileNotFoundException / UnauthorizedAccessException / IOException: the book's file or
//   folder (or a page file of a folder book) cannot be read;
// - FormatException: the content is not a readable book of the parser's format, is
//   damaged, or goes past the decompression limits (entry count, entry size, total size);
// - NotSupportedException: the book is encrypted or uses a method that cannot be read;
// - ArgumentOutOfRangeException: GetPage with an index outside 0 .. GetPageCount() - 1
//   (before Open the count is 0);
// - InvalidOperationException: Open, GetPage or GetThumbnail after Dispose, or Open twice.
// No parser shows anything to the user.
class IBookParser
{
public:
    virtual ~IBookParser() = default;

    // `path`: the book's file (archives, PDF, EPUB) or folder (folder books), as
    // Book::GetStorageItem gives it. Builds the page list.
    virtual QCoro::Task<void> Open(QString path) = 0;
    // The pages found by Open; 0 before Open.
    virtual int GetPageCount() const = 0;
    // A new page that the caller owns. Only the PDF parser honours the target size.
    virtual QCoro::Task<PageInfoPtr> GetPage(PageRequest pageRequest) = 0;
    // The image to make the book's thumbnail from, found by the cheapest scan and without a
    // prior Open; nothing when the book holds no usable image.
    virtual QCoro::Task<PageInfoPtr> GetThumbnail(QString path) = 0;
    // GetThumbnail's reading as one blocking call, for pool work that goes on with the image
    // on the same thread (the thumbnail loop): the same image's bytes written into `into`,
    // whose memory is reused; false when the book holds no usable image. Made on the main
    // thread; the call touches nothing of the parser and fails as GetThumbnail would. Empty
    // when the parser has no such call: use GetThumbnail.
    using ThumbnailReader = std::function<bool(QByteArray& into)>;
    virtual ThumbnailReader BlockingThumbnailReader(const QString& path)
    {
        Q_UNUSED(path);
        return {};
    }
    // Drops the page list and whatever the parser keeps open or in memory, and cancels its
    // running tasks. Pages already handed out stay valid.
    virtual void Dispose() = 0;
};

} // namespace Quillbeck::Vellix::Model::Parsers
