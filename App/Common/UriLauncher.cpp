/*
 * Hands a web or mail address to the desktop, or to a replacement handler when one is set. The
 * scheme is checked first, so a replacement is not called for a refused address either.
 */
#include "Common/UriLauncher.h"

#include <QDesktopServices>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcLauncher, "vellix.launcher")

namespace Quillbeck::Vellix::App::Common {

namespace {
UriLauncher::Handler& CurrentHandler()
{
    static UriLauncher::Handler handler;
    return handler;
}
} // namespace

bool UriLauncher::IsAllowed(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid()
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto"));
}

bool UriLauncher::Launch(const QUrl& url)
{
    if (!IsAllowed(url)) {
        // Only the scheme is logged, which keeps the address itself out of the log.
        qCWarning(lcLauncher) << "Not opening an address of scheme" << url.scheme();
        return false;
    }
    if (const auto& handler = CurrentHandler())
        return handler(url);
    return QDesktopServices::openUrl(url);
}

void UriLauncher::SetHandler(Handler handler)
{
    CurrentHandler() = std::move(handler);
}

} // namespace Quillbeck::Vellix::App::Common
