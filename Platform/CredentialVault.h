#pragma once
#include "Platform/ICredentialVault.h"

namespace Quillbeck::Vellix::Platform {

// The desktop keyring through QtKeychain (Secret Service or KWallet). Never falls back to
// storing secrets in a plain file.
class CredentialVault final : public ICredentialVault
{
public:
    static inline const QString ServiceName = QStringLiteral("Vellix");

    QCoro::Task<void> Write(QString key, QString value) override;
    QCoro::Task<std::optional<QString>> Read(QString key) override;
    QCoro::Task<void> Remove(QString key) override;
};

} // namespace Quillbeck::Vellix::Platform
