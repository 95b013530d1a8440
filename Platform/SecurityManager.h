#pragma once
#include "Platform/ICredentialVault.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace Quillbeck::Vellix::Platform {

// The cloud connectors' tokens in the credential vault, one per key
// ("OneDriveRefreshToken", "DropboxAccessToken", "GoogleDriveRefreshToken"). A vault that
// cannot be reached means "no credential" and a log line; nothing ever falls back to a file.
class SecurityManager
{
public:
    // Whether the value was stored.
    static QCoro::Task<bool> Save(QString key, QString value);
    // The stored value, or nothing (also when the vault cannot be reached).
    static QCoro::Task<std::optional<QString>> Get(QString key);
    // Deletes the value; failures, a missing value included, are swallowed.
    static QCoro::Task<void> RemoveCredential(QString key);
    // Deletes the value; whether the vault holds nothing of it afterwards (a key that held
    // nothing is gone; an unreachable or refusing vault kept it).
    static QCoro::Task<bool> Remove(QString key);

    // The vault in use; the desktop keyring unless a test set another. Main thread.
    static std::shared_ptr<ICredentialVault> Vault();
    static void SetVault(std::shared_ptr<ICredentialVault> vault);

private:
    static std::shared_ptr<ICredentialVault> _vault;
};

} // namespace Quillbeck::Vellix::Platform
