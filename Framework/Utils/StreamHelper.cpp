/*
 * Copies bytes between Qt devices and clones in-memory buffers. CopyStream rewinds both ends,
 * moves the data in chunks through WriteAll, trims a longer target and rewinds again. A sequential
 * source is read until it ends, while a random-access one must deliver exactly the size it
 * reported at the start.
 */
#include "Framework/Utils/StreamHelper.h"

#include "Framework/Utils/Exceptions.h"

#include <QByteArray>
#include <QFileDevice>
#include <QString>

namespace Quillbeck::Framework::Utils {

namespace {

constexpr qint64 kChunk = 64 * 1024;

void Rewind(QIODevice& device, const char* which)
{
    // Sequential devices cannot seek, so they are skipped without an error.
    if (!device.isSequential() && !device.seek(0))
        throw IOException(std::string("cannot rewind the ") + which + " stream");
}

void WriteAll(QIODevice& write, const char* data, qint64 length)
{
    // A device may accept part of the data: if 60 of 100 bytes are taken, the next pass offers the
    // other 40. Zero counts as failure, since retrying could loop forever.
    while (length > 0) {
        const qint64 written = write.write(data, length);
        if (written <= 0)
            throw IOException("write failed: " + write.errorString().toStdString());
        data += written;
        length -= written;
    }
}

} // namespace

void StreamHelper::CopyStream(QIODevice& read, QIODevice& write)
{
    if (!read.isReadable())
        throw IOException("source stream is not open for reading");
    if (!write.isWritable())
        throw IOException("target stream is not open for writing");
    Rewind(read, "source");
    Rewind(write, "target");

    QByteArray chunk(kChunk, Qt::Uninitialized);
    qint64 total = 0;
    if (read.isSequential()) {
        for (;;) {
            qint64 got = read.read(chunk.data(), kChunk);
            // An empty read before the end means data has yet to arrive; wait up to 30 seconds,
            // then read again.
            if (got == 0 && !read.atEnd() && read.waitForReadyRead(30000))
                continue;
            // Sequential devices can return -1 at their normal end, so it is an error only when
            // atEnd() disagrees.
            if (got < 0 && !read.atEnd())
                throw IOException("read failed: " + read.errorString().toStdString());
            if (got <= 0)
                break;
            WriteAll(write, chunk.constData(), got);
            total += got;
        }
    } else {
        const qint64 length = read.size();
        qint64 copied = 0;
        while (copied < length) {
            // A source of 150000 bytes takes at least three reads: 65536, 65536 and 18928. Short
            // reads just add passes.
            const qint64 got = read.read(chunk.data(), std::min(kChunk, length - copied));
            if (got < 0)
                throw IOException("read failed: " + read.errorString().toStdString());
            if (got == 0)
                throw IOException("stream ended after " + std::to_string(copied) + " of " + std::to_string(length)
                                  + " bytes");
            WriteAll(write, chunk.constData(), got);
            copied += got;
        }
        total = copied;
    }
    // A target that held more than the source must not keep a stale tail.
    if (auto* file = qobject_cast<QFileDevice*>(&write)) {
        // Flushing first brings out write errors held back by buffering. A 500-byte file that
        // received 300 bytes is then cut to 300.
        if (!file->flush() || (file->size() > total && !file->resize(total)))
            throw IOException("cannot finish the target: " + file->errorString().toStdString());
    } else if (auto* buffer = qobject_cast<QBuffer*>(&write); buffer && buffer->size() > total) {
        buffer->buffer().truncate(total);
    }
    Rewind(read, "source");
    Rewind(write, "target");
}

QCoro::Task<std::unique_ptr<QBuffer>> StreamHelper::ConvertToRandomAccessStream(const QBuffer& memoryStream)
{
    // The bytes are shared, not copied, until one side writes (copy on write), so there is
    // no work worth sending to the pool.
    auto stream = std::make_unique<QBuffer>();
    // The data must be set before opening, because QBuffer refuses setData on an open buffer.
    stream->setData(memoryStream.data());
    stream->open(QIODevice::ReadWrite);
    co_return stream;
}

} // namespace Quillbeck::Framework::Utils
