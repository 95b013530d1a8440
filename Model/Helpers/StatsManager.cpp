/*
 * Implements the launch hook as a coroutine with an empty body.
 */
#include "Model/Helpers/StatsManager.h"

namespace Quillbeck::Vellix::Model::Helpers {

QCoro::Task<void> StatsManager::AppLaunched()
{
    co_return;
}

} // namespace Quillbeck::Vellix::Model::Helpers
