#pragma once
#include <QByteArray>
#include <QString>
#include <QUrl>
#include <qcoro/qcorotask.h>

namespace Quillbeck::Vellix::Model::Notifications {

// Small documents of the maker's web storage and site (feeds, change log). Main thread.
class FeedDownloader
{
public:
    // A request that gets no answer within this time fails.
    static constexpr int TransferTimeoutMs = 30000;

    // The feed host of the build (web storage) with `path` appended.
    static QUrl WebStorageUrl(const QString& path);
    // The maker's web site with `path` appended.
    static QUrl WebSiteUrl(const QString& path);

    // The body of a GET. The HTTP status is not looked at (the body decides); a failure to
    // reach the server fails with IOException.
    static QCoro::Task<QByteArray> GetText(QUrl url);
};

} // namespace Quillbeck::Vellix::Model::Notifications
