#pragma once
#include <QBuffer>
#include <QIODevice>
#include <qcoro/qcorotask.h>

#include <memory>

namespace Quillbeck::Framework::Utils {

// Copying page bytes between streams. Meant for single pages and small files.
class StreamHelper
{
public:
    // Copies the whole of `read` into `write` from position 0 and leaves both at position 0.
    // Reads as often as the source needs (archive entry streams return short reads) and
    // throws IOException when the source ends before its size, or a write fails. A sequential
    // source is copied from where it is to its end and cannot be rewound.
    static void CopyStream(QIODevice& read, QIODevice& write);

    // A new in-memory stream, owned by the caller, with all the bytes of `memoryStream`
    // (whatever its position) and positioned at 0.
    static QCoro::Task<std::unique_ptr<QBuffer>> ConvertToRandomAccessStream(const QBuffer& memoryStream);
};

} // namespace Quillbeck::Framework::Utils
