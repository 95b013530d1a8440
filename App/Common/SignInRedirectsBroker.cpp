/*
 * Ties a connector's sign-in to the redirect table and the browser: Begin fills the slot of the
 * scheme, launches the address and frees the slot again if the launcher reports failure, while End
 * frees it on request.
 */
#include "Common/SignInRedirectsBroker.h"

#include "Common/SignInRedirects.h"
#include "Framework/Utils/Exceptions.h"

#include <QDesktopServices>

namespace Quillbeck::Vellix::App::Common {

namespace {
QCoro::Task<bool> OpenInBrowser(QUrl url)
{
    co_return QDesktopServices::openUrl(url);
}
} // namespace

// An empty launcher is replaced here, so Begin can call it without a test.
SignInRedirectsBroker::SignInRedirectsBroker(Launcher launcher)
    : _launcher(launcher ? std::move(launcher) : Launcher(OpenInBrowser))
{
}

QCoro::Task<void> SignInRedirectsBroker::Begin(Model::Storage::SignInAttempt attempt, QUrl authorizationUrl,
                                               Receiver receiver)
{
    const QString scheme = attempt.Scheme;
    // Done before the launch, because the redirect can arrive while the launcher is still being
    // awaited.
    SignInRedirects::Register(std::move(attempt), std::move(receiver));
    const bool opened = co_await _launcher(std::move(authorizationUrl));
    if (!opened) {
        SignInRedirects::Unregister(scheme);
        throw Framework::Utils::InvalidOperationException("The browser could not be opened for the sign-in.");
    }
}

void SignInRedirectsBroker::End(const QString& scheme)
{
    // Only a registration with a record is ours to drop.
    if (SignInRedirects::Pending(scheme))
        SignInRedirects::Unregister(scheme);
}

} // namespace Quillbeck::Vellix::App::Common
