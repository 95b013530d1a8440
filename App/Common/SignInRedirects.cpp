#include "Common/SignInRedirects.h"

namespace Quillbeck::Vellix::App::Common {

QHash<QString, SignInRedirects::Receiver>& SignInRedirects::Receivers()
{
    static QHash<QString, Receiver> receivers;
    return receivers;
}

void SignInRedirects::Register(const QString& scheme, Receiver receiver)
{
    Receivers().insert(scheme, std::move(receiver));
}

void SignInRedirects::Unregister(const QString& scheme)
{
    Receivers().remove(scheme);
}

bool SignInRedirects::IsWaiting(const QString& scheme)
{
    return Receivers().contains(scheme);
}

int SignInRedirects::FolderTypeOf(const QString& scheme)
{
    if (scheme == QLatin1String("vellix-dropbox"))
        return 2;
    if (scheme == QLatin1String("vellix.gdrive"))
        return 3;
    if (scheme == QLatin1String("vellix.onedrive"))
        return 1;
    return -1;
}

QCoro::Task<bool> SignInRedirects::Deliver(QUrl redirect)
{
    // Exact comparison: the schemes differ, so at most one receiver matches.
    const auto it = Receivers().constFind(redirect.scheme());
    if (it == Receivers().constEnd() || !*it)
        co_return false;
    auto handler = *it;
    co_return co_await handler(std::move(redirect));
}

} // namespace Quillbeck::Vellix::App::Common
