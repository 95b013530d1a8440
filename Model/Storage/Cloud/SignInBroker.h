#pragma once
#include <QDateTime>
#include <QString>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace Quillbeck::Vellix::Model::Storage {

// One browser sign-in that a connector started: its redirect scheme, the random state the
// redirect must carry back, the proof-key verifier of the code exchange, and when it stops
// being accepted. The verifier never leaves the process and is never logged.
struct SignInAttempt
{
    QString Scheme;
    QString State;
    QString CodeVerifier;
    QDateTime Expiry;
};

// Where connectors start browser sign-ins. The application installs the one that registers
// the attempt with its redirect handling and opens the browser; tests install a double that
// follows the address. The receiver answers whether the redirect completed the sign-in.
class ISignInBroker
{
public:
    using Receiver = std::function<QCoro::Task<bool>(QUrl)>;
    virtual ~ISignInBroker() = default;
    // Registers the attempt (replacing an earlier one of the same scheme), then opens the
    // authorization address. Failures of the launch propagate.
    virtual QCoro::Task<void> Begin(SignInAttempt attempt, QUrl authorizationUrl, Receiver receiver) = 0;
    // Forgets the attempt of the scheme: no redirect is accepted for it any more.
    virtual void End(const QString& scheme) = 0;
};

class SignInBroker
{
public:
    // The installed broker, or nothing (a sign-in then fails plainly).
    static std::shared_ptr<ISignInBroker> Current();
    static void Set(std::shared_ptr<ISignInBroker> broker);
    // How long a started sign-in waits for its redirect.
    static constexpr int AttemptLifetimeSeconds = 600;
};

} // namespace Quillbeck::Vellix::Model::Storage
