#pragma once
#include <QString>
#include <QUrl>

namespace Quillbeck::Vellix::Model::Storage {

// The addresses of the services, built from the host build settings. A setting is a host
// ("graph.microsoft.com", reached over HTTPS) or a whole origin; plain HTTP is accepted for
// loopback origins only, which is how the tests reach their server.
class CloudEndpoints
{
public:
    // The setting's origin followed by `pathAndQuery` (already encoded).
    static QUrl Url(const char* hostSetting, const QString& pathAndQuery);
    // Whether a request may be sent there: HTTPS, or HTTP to a loopback host.
    static bool IsAllowed(const QUrl& url);
    // Whether two addresses share scheme, host and port (a paging link must stay on the
    // service that issued it, since the bearer token goes with it).
    static bool SameOrigin(const QUrl& a, const QUrl& b);
};

} // namespace Quillbeck::Vellix::Model::Storage
