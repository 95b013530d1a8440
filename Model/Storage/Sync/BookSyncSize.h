#pragma once
#include "Model/Book.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <cstdint>

namespace Quillbeck::Vellix::Model::Storage::Sync {

// The size that recognises a book on the user's other devices: the stored SyncSize when
// the book has one; otherwise the connector's answer for a cloud book, and for a local
// book its file's size or, for a folder book, the size of the folder's first file (by
// name). A size found is stored in the book and saved.
class BookSyncSize
{
public:
    static QCoro::Task<int32_t> Get(BookPtr book);
    // Blocking: the size of the file, or of the folder's first file. FileNotFoundException
    // when the path or the folder's files are missing.
    static int64_t MeasureLocal(const QString& path);
    // Sizes beyond 31 bits wrap, so that the number stays a non-negative 32-bit integer.
    static int32_t ToSyncSize(int64_t bytes);
};

} // namespace Quillbeck::Vellix::Model::Storage::Sync
