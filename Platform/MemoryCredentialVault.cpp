/*
 * Keeps the secrets in a map and throws the failures a test switches on; these arise inside the
 * coroutine and so surface when the task is awaited.
 */
#include "Platform/MemoryCredentialVault.h"

#include "Framework/Utils/Exceptions.h"

namespace Quillbeck::Vellix::Platform {

using Framework::Utils::IOException;

QCoro::Task<void> MemoryCredentialVault::Write(QString key, QString value)
{
    if (Unavailable)
        throw IOException("No keyring is available.");
    Values.insert(key, value);
    co_return;
}

QCoro::Task<std::optional<QString>> MemoryCredentialVault::Read(QString key)
{
    if (Unavailable)
        throw IOException("No keyring is available.");
    const auto it = Values.constFind(key);
    // A stored empty string is still found; only an absent key gives nullopt.
    if (it == Values.constEnd())
        co_return std::nullopt;
    co_return *it;
}

QCoro::Task<void> MemoryCredentialVault::Remove(QString key)
{
    // Tested first, so this message wins when both switches are set.
    if (RefuseRemoval)
        throw IOException("cannot remove the credential: access denied (4)");
    if (Unavailable)
        throw IOException("No keyring is available.");
    Values.remove(key);
    co_return;
}

} // namespace Quillbeck::Vellix::Platform
