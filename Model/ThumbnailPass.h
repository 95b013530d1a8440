#pragma once
#include "Framework/Graphics/ImageCodec.h"
#include "Model/Helpers/ImageHelper.h"
#include "Model/Parsers/IBookParser.h"

#include <QByteArray>
#include <QSize>
#include <QUuid>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace Quillbeck::Vellix::Model {

// The memory that the thumbnail work of one pass reuses from book to book: a buffer the
// first page is read into and pixel memory for the decoded picture. One set per job running
// at once (so, in effect, per pool thread), kept until the pass and its last job are gone,
// so that books do not map and unmap fresh large blocks one after the other.
class ThumbnailScratch
{
public:
    struct Buffers
    {
        QByteArray page;
        Framework::Graphics::ImageCodec::PixelScratch pixels;
    };

    // A set for one job; it goes back to the pass when the lease ends. Any thread.
    class Lease
    {
    public:
        explicit Lease(std::shared_ptr<ThumbnailScratch> owner);
        ~Lease();
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        Buffers& operator*() const { return *_buffers; }
        Buffers* operator->() const { return _buffers.get(); }

    private:
        std::shared_ptr<ThumbnailScratch> _owner;
        std::unique_ptr<Buffers> _buffers;
    };

    // The sets made so far (at most as many as jobs ran at once).
    size_t SetsMade() const;

private:
    mutable std::mutex _mutex;
    std::vector<std::unique_ptr<Buffers>> _free;
    size_t _made = 0;
};

// One book's thumbnail made by one blocking call, for one pool job: the image read through
// the parser's blocking reader into the scratch buffer, a WebP page turned into JPEG, then
// decoded, scaled to `size` and encoded; each stage is timed on ThumbnailStageClock.
// InvalidOperationException "Could not generate thumbnail." when the book holds no image;
// the parser's and the image code's failures keep their kind.
QByteArray MakeThumbnailOnThisThread(const Parsers::IBookParser::ThumbnailReader& read, QSize size,
                                     ThumbnailScratch::Buffers& scratch);

// Writes the loop's thumbnail files under the storage lock, in groups: the thumbnails that
// arrive while one group is written go together in the next, so that a pass takes the lock
// and crosses to the pool once per group rather than once per book. Main thread.
class ThumbnailWriter : public std::enable_shared_from_this<ThumbnailWriter>
{
public:
    using ThumbnailSize = Helpers::ImageHelper::ThumbnailSize;

    // Completes once the file is written (true), or left unwritten because `stillWanted`,
    // asked on the main thread once the lock is held, said no (false). A failure to write
    // this file reaches the caller; the other files of its group are not affected.
    QCoro::Task<bool> Write(QUuid bookId, QByteArray jpeg, ThumbnailSize size, std::function<bool()> stillWanted);

private:
    struct Item;
    static QCoro::Task<void> Drain(std::shared_ptr<ThumbnailWriter> self);

    std::vector<std::shared_ptr<Item>> _pending;
    bool _draining = false;
};

// What the books of one loop share: their scratch memory and their writer.
struct ThumbnailPass
{
    std::shared_ptr<ThumbnailScratch> scratch = std::make_shared<ThumbnailScratch>();
    std::shared_ptr<ThumbnailWriter> writer = std::make_shared<ThumbnailWriter>();
};

} // namespace Quillbeck::Vellix::Model
