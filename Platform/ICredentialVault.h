#pragma once
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

namespace Quillbeck::Vellix::Platform {

// A store of secrets that outlives the process, one value per key. Failures (no keyring,
// locked, denied) throw; a key that holds nothing is not a failure.
class ICredentialVault
{
public:
    virtual ~ICredentialVault() = default;
    virtual QCoro::Task<void> Write(QString key, QString value) = 0;
    virtual QCoro::Task<std::optional<QString>> Read(QString key) = 0;
    // Removing a key that holds nothing succeeds.
    virtual QCoro::Task<void> Remove(QString key) = 0;
};

} // namespace Quillbeck::Vellix::Platform
