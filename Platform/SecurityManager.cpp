/*
 * Stores, reads and deletes single credentials through one shared vault, as coroutines that turn
 * an exception from the vault into a plain result and a warning. Each operation takes the vault
 * from Vault(), which creates the default one on first demand, and awaits the vault's task inside
 * a try block. SetVault swaps the shared pointer for operations that start afterwards.
 */
#include "Platform/SecurityManager.h"

#include "Platform/CredentialVault.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcSecurity, "vellix.platform.security")

namespace Quillbeck::Vellix::Platform {

std::shared_ptr<ICredentialVault> SecurityManager::_vault;

std::shared_ptr<ICredentialVault> SecurityManager::Vault()
{
    if (!_vault)
        _vault = std::make_shared<CredentialVault>();
    return _vault;
}

void SecurityManager::SetVault(std::shared_ptr<ICredentialVault> vault)
{
    // Null leads back to the default: the next Vault() then creates a new CredentialVault.
    _vault = std::move(vault);
}

// Log lines name the key and the failure, never the value. Tasks are named before they are
// awaited: g++ 12 destroys a full-expression's temporaries twice when its co_await throws.
QCoro::Task<bool> SecurityManager::Save(QString key, QString value)
{
    // This copy lives in the coroutine frame, so a SetVault during the await cannot destroy the
    // vault in use.
    auto vault = Vault();
    try {
        auto task = vault->Write(key, value);
        co_await std::move(task);
        co_return true;
    } catch (const std::exception& e) {
        qCWarning(lcSecurity) << "credential" << key << "not stored:" << e.what();
    }
    co_return false;
}

QCoro::Task<std::optional<QString>> SecurityManager::Get(QString key)
{
    auto vault = Vault();
    try {
        auto task = vault->Read(key);
        std::optional<QString> value = co_await std::move(task);
        co_return value;
    } catch (const std::exception& e) {
        qCWarning(lcSecurity) << "credential" << key << "not available:" << e.what();
    }
    co_return std::nullopt;
}

QCoro::Task<void> SecurityManager::RemoveCredential(QString key)
{
    auto vault = Vault();
    try {
        auto task = vault->Remove(key);
        co_await std::move(task);
    } catch (const std::exception& e) {
        qCWarning(lcSecurity) << "credential" << key << "not removed:" << e.what();
    }
}

QCoro::Task<bool> SecurityManager::Remove(QString key)
{
    auto vault = Vault();
    try {
        auto task = vault->Remove(key);
        co_await std::move(task);
        co_return true;
    } catch (const std::exception& e) {
        qCWarning(lcSecurity) << "credential" << key << "not removed:" << e.what();
    }
    co_return false;
}

} // namespace Quillbeck::Vellix::Platform
