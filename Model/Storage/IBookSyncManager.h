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
    // Pulls the roaming statuses into the library's books; with forceResyncAll every book
    // is compared, not only the changed ones. Called at the end of every refresh.
    virtual QCoro::Task<void> SynchronizeLocal(bool forceResyncAll)
    {
        Q_UNUSED(forceResyncAll);
        co_return;
    }
};

} // namespace Quillbeck::Vellix::Model::Storage
