/*
 * Keeps one flag for the whole process in an atomic; relaxed order suffices because the flag
 * publishes no other data.
 */
#include "Model/Helpers/DeviceManager.h"

#include <atomic>

namespace Quillbeck::Vellix::Model::Helpers {

namespace {
std::atomic<bool> _isPhone{false};
}

bool DeviceManager::IsPhone()
{
    return _isPhone.load(std::memory_order_relaxed);
}

void DeviceManager::SetIsPhone(bool isPhone)
{
    _isPhone.store(isPhone, std::memory_order_relaxed);
}

} // namespace Quillbeck::Vellix::Model::Helpers
