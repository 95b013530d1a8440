#pragma once
#include "Model/Storage/Cloud/SignInBroker.h"

#include <functional>

namespace Quillbeck::Vellix::App::Common {

// Starts the connectors' browser sign-ins: registers the attempt with SignInRedirects, so
// that its redirect (forwarded by a second instance) reaches the connector, then opens the
// authorization address in the user's browser.
class SignInRedirectsBroker final : public Model::Storage::ISignInBroker
{
public:
    using Launcher = std::function<QCoro::Task<bool>(QUrl)>;
    // The system browser unless a launcher is given (tests).
    explicit SignInRedirectsBroker(Launcher launcher = {});

    QCoro::Task<void> Begin(Model::Storage::SignInAttempt attempt, QUrl authorizationUrl, Receiver receiver) override;
    void End(const QString& scheme) override;

private:
    Launcher _launcher;
};

} // namespace Quillbeck::Vellix::App::Common
