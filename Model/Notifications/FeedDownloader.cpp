/*
 * Builds addresses from the hosts in the build settings and fetches small documents over HTTP. A
 * caller makes a URL with one of the two builders and awaits the download, which yields the raw
 * body for a parser to judge.
 */
#include "Model/Notifications/FeedDownloader.h"

#include "Framework/Utils/Exceptions.h"
#include "Platform/BuildSettings.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <qcoro/qcoronetworkreply.h>

#include <memory>

namespace Quillbeck::Vellix::Model::Notifications {

namespace {
QUrl HostUrl(const char* setting, const QString& path)
{
    QString host = Platform::BuildSettings::Value(setting);
    // Trailing slashes go because `path` brings its own: a host ending in "//" plus "/a" gives a
    // single slash. A path without a leading slash would run into the host name.
    while (host.endsWith(u'/'))
        host.chop(1);
    return QUrl(host + path);
}
} // namespace

QUrl FeedDownloader::WebStorageUrl(const QString& path)
{
    return HostUrl("WEB_STORAGE_HOST", path);
}

QUrl FeedDownloader::WebSiteUrl(const QString& path)
{
    return HostUrl("WEB_SITE_HOST", path);
}

QCoro::Task<QByteArray> FeedDownloader::GetText(QUrl url)
{
    if (!url.isValid() || url.isRelative())
        throw Framework::Utils::ArgumentException("not an absolute address", "url");
    QNetworkAccessManager client;
    QNetworkRequest request(url);
    request.setTransferTimeout(TransferTimeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // Declared after `client`, so the reply is destroyed before the manager that created it.
    std::unique_ptr<QNetworkReply> reply(client.get(request));
    co_await reply.get();
    // Without a status line the server was not reached; an HTTP error still has a body.
    if (!reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        throw Framework::Utils::IOException("The server did not answer: " + reply->errorString().toStdString());
    co_return reply->readAll();
}

} // namespace Quillbeck::Vellix::Model::Notifications
