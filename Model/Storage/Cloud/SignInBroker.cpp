/*
 * Keeps the one process-wide broker in a function-local static, which is empty until Set is called
 * and after Set is given null.
 */
#include "Model/Storage/Cloud/SignInBroker.h"

namespace Quillbeck::Vellix::Model::Storage {

namespace {
std::shared_ptr<ISignInBroker>& Slot()
{
    static std::shared_ptr<ISignInBroker> broker;
    return broker;
}
} // namespace

std::shared_ptr<ISignInBroker> SignInBroker::Current()
{
    return Slot();
}

void SignInBroker::Set(std::shared_ptr<ISignInBroker> broker)
{
    Slot() = std::move(broker);
}

} // namespace Quillbeck::Vellix::Model::Storage
