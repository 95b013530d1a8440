/*
 * Builds service addresses from host settings and decides which ones a request may go to. Url only
 * assembles; a malformed result comes back as an invalid QUrl, which IsAllowed then refuses, so
 * callers need both steps.
 */
#include "Model/Storage/Cloud/CloudEndpoints.h"

#include "Platform/BuildSettings.h"

#include <QHostAddress>

namespace Quillbeck::Vellix::Model::Storage {

QUrl CloudEndpoints::Url(const char* hostSetting, const QString& pathAndQuery)
{
    QString origin = Platform::BuildSettings::Value(hostSetting);
    if (!origin.contains(QLatin1String("://")))
        origin.prepend(QLatin1String("https://"));
    while (origin.endsWith(QLatin1Char('/')))
        origin.chop(1);
    return QUrl(origin + pathAndQuery, QUrl::StrictMode);
}

bool CloudEndpoints::IsAllowed(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    if (url.scheme() != QLatin1String("http"))
        return false;
    if (url.host() == QLatin1String("localhost"))
        return true;
    const QHostAddress address(url.host());
    return !address.isNull() && address.isLoopback();
}

bool CloudEndpoints::SameOrigin(const QUrl& a, const QUrl& b)
{
    return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
        && a.port(a.scheme() == QLatin1String("https") ? 443 : 80) == b.port(b.scheme() == QLatin1String("https") ? 443 : 80);
}

} // namespace Quillbeck::Vellix::Model::Storage
