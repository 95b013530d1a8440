#pragma once
#include "Platform/ICredentialVault.h"

#include <QMap>

namespace Quillbeck::Vellix::Platform {

// The vault double of the tests; `Unavailable` makes every call fail like a missing keyring.
class MemoryCredentialVault final : public ICredentialVault
{
public:
    QCoro::Task<void> Write(QString key, QString value) override;
    QCoro::Task<std::optional<QString>> Read(QString key) override;
    QCoro::Task<void> Remove(QString key) override;

    QMap<QString, QString> Values;
    bool Unavailable = false;
    // Removals fail while reads and writes work, as a keyring that denies the deletion.
    bool RefuseRemoval = false;
};

} // namespace Quillbeck::Vellix::Platform
