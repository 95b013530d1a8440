#pragma once
#include "Model/Book.h"

#include <qcoro/qcorotask.h>

namespace Quillbeck::Vellix::Model::Storage {

// What a book asks of the reading-status synchronisation.
class IBookSyncManager
{
public:
    virtual ~IBookSyncManager() = default;
    // Queues the book's status for the roaming file when synchronisation is on.
    virtual QCoro::Task<void> SaveBookStatus(BookPtr book) = 0;
};

} // namespace Quillbeck::Vellix::Model::Storage
