#pragma once
#include <qcoro/qcorotask.h>

namespace Quillbeck::Vellix::Model::Helpers {

// Usage-statistics hooks called at notable moments. They record and send nothing.
class StatsManager
{
public:
    // Completes at once.
    static QCoro::Task<void> AppLaunched();
    static void BookOpened() {}
    static void StandaloneBookOpened() {}
    static void AddedBooksToLibrary() {}
    static void ReviewAsked() {}
};

} // namespace Quillbeck::Vellix::Model::Helpers
