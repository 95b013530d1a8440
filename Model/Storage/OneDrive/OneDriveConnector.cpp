/*
 * Builds Microsoft Graph requests for OneDrive items and turns the JSON answers into folder pages,
 * item data and sizes. ItemPath maps an item identifier to a Graph path, CloudEndpoints adds the
 * host, and SendForJson carries the metadata and listing calls. GetFolderPage returns one page
 * with a continuation text, which the caller passes back for the next page until it comes out
 * empty. The identifiers that GetRemoteItemData puts into Path are the ones ItemPath takes apart,
 * so the two must change together.
 */
#include "Model/Storage/OneDrive/OneDriveConnector.h"

#include "Model/Helpers/ExtensionsHelper.h"
#include "Model/Storage/Cloud/CloudEndpoints.h"
#include "Model/Storage/Cloud/CloudErrors.h"
#include "Platform/BuildSettings.h"

#include <QJsonArray>

namespace Quillbeck::Vellix::Model::Storage {

namespace {

OAuthConfig OneDriveOAuth()
{
    OAuthConfig config;
    config.Scheme = QStringLiteral("vellix.onedrive");
    config.AuthorizationUrl = CloudEndpoints::Url("ONEDRIVE_AUTH_HOST", QStringLiteral("/common/oauth2/v2.0/authorize"));
    config.TokenUrl = CloudEndpoints::Url("ONEDRIVE_AUTH_HOST", QStringLiteral("/common/oauth2/v2.0/token"));
    config.ClientId = Platform::BuildSettings::Value("ONEDRIVE_CLIENT_ID");
    // Read access is enough for listing and downloading; offline_access makes the service issue a
    // refresh token, without which the user would have to sign in again once the access token
    // expires.
    config.Scope = QStringLiteral("files.read offline_access");
    // The part before "://" has to equal Scheme, or the sign-in answer would not match the scheme
    // set above.
    config.RedirectUri = QStringLiteral("vellix.onedrive://auth");
    return config;
}

// Escapes all but letters, digits and "-._~", so an id such as "A!1" becomes "A%211". The result
// is plain ASCII, which makes the Latin-1 conversion lossless.
QString Encoded(const QString& part)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(part));
}

QDateTime ParseDate(const QJsonObject& item, const char* member)
{
    const QDateTime date = QDateTime::fromString(item.value(QLatin1String(member)).toString(), Qt::ISODateWithMs);
    return date.isValid() ? date : QDateTime();
}

} // namespace

std::shared_ptr<OneDriveConnector> OneDriveConnector::Instance()
{
    static const std::shared_ptr<OneDriveConnector> instance = std::make_shared<OneDriveConnector>();
    return instance;
}

OneDriveConnector::OneDriveConnector() : CloudConnector(QStringLiteral("OneDriveRefreshToken"), OneDriveOAuth()) {}

// An empty id gives "/v1.0/me/drive/items/root", and "d1/i2" gives "/v1.0/drives/d1/items/i2". The
// split comes before the encoding, which would turn the separating slash into %2F.
QString OneDriveConnector::ItemPath(const QString& id)
{
    const QString item = id.isEmpty() ? QStringLiteral("root") : id;
    if (item.contains(QLatin1Char('/'))) {
        const QStringList parts = item.split(QLatin1Char('/'));
        return QStringLiteral("/v1.0/drives/") + Encoded(parts.at(0)) + QStringLiteral("/items/") + Encoded(parts.at(1));
    }
    return QStringLiteral("/v1.0/me/drive/items/") + Encoded(item);
}

QCoro::Task<RemoteFolderPage> OneDriveConnector::GetFolderPage(QString path, QString continuation)
{
    HttpCall call;
    // Built for later pages as well, because its origin is what the continuation is compared with.
    const QUrl first = CloudEndpoints::Url("ONEDRIVE_API_HOST", ItemPath(path) + QStringLiteral("/children"));
    if (continuation.isEmpty()) {
        call.Url = first;
    } else {
        // Requested unchanged, but only on Graph itself: the access token goes with it.
        call.Url = QUrl(continuation, QUrl::StrictMode);
        if (!CloudEndpoints::SameOrigin(call.Url, first))
            throw CloudRequestException("OneDrive gave a next page on another host.");
    }
    const QJsonObject answer = co_await SendForJson(std::move(call));
    co_return ParseFolderPage(answer);
}

RemoteFolderPage OneDriveConnector::ParseFolderPage(const QJsonObject& answer)
{
    // An empty folder still answers with an empty array. Taking a missing one for empty would make
    // the folder's books look deleted.
    const QJsonValue value = answer.value(QLatin1String("value"));
    if (!value.isArray())
        throw CloudRequestException("OneDrive's listing lacks \"value\".");
    RemoteFolderPage page;
    for (const QJsonValue& item : value.toArray())
        page.Entries.append(GetRemoteItemData(item.toObject()));
    // The last page has no such member, which leaves the text empty and ends the paging.
    page.Continuation = answer.value(QLatin1String("@odata.nextLink")).toString();
    return page;
}

// A shortcut to a shared folder carries its "folder" member inside "remoteItem", so both places
// count.
bool OneDriveConnector::IsFolder(const QJsonObject& item)
{
    if (item.contains(QLatin1String("folder")))
        return true;
    return item.value(QLatin1String("remoteItem")).toObject().contains(QLatin1String("folder"));
}

RemoteItemData OneDriveConnector::GetRemoteItemData(const QJsonObject& item)
{
    RemoteItemData data;
    data.IsFolder = IsFolder(item);
    // A shortcut is addressed by the drive and id of its target, not by its own id: driveId "d1"
    // and remote id "i2" give "d1/i2". This test comes first, so it also wins for an item that has
    // "shared" too.
    if (item.contains(QLatin1String("remoteItem"))) {
        const QJsonObject remote = item.value(QLatin1String("remoteItem")).toObject();
        const QString drive = remote.value(QLatin1String("parentReference")).toObject().value(QLatin1String("driveId")).toString();
        data.Path = drive + QLatin1Char('/') + JsonText(remote, "id");
    } else if (item.contains(QLatin1String("shared"))) {
        const QString drive = item.value(QLatin1String("parentReference")).toObject().value(QLatin1String("driveId")).toString();
        data.Path = drive + QLatin1Char('/') + JsonText(item, "id");
    } else {
        data.Path = JsonText(item, "id");
    }
    data.Name = JsonText(item, "name");
    data.Modified = ParseDate(item, "lastModifiedDateTime");
    return data;
}

QCoro::Task<QJsonObject> OneDriveConnector::GetMetadata(QString path)
{
    HttpCall call;
    call.Url = CloudEndpoints::Url("ONEDRIVE_API_HOST", ItemPath(path));
    co_return co_await SendForJson(std::move(call));
}

QCoro::Task<int64_t> OneDriveConnector::GetSyncSize(BookPtr book)
{
    // The identifier of another service would mean nothing to Graph, so such a book is refused
    // before a request goes out.
    if (!book || book->FolderType != Model::FolderType::OneDrive)
        throw std::runtime_error("OneDrive file or folder only.");
    const QJsonObject metadata = co_await GetMetadata(book->FullPath);
    // A folder book is measured by the first image in the listing, in the order the service gives;
    // other items report their own size.
    if (metadata.contains(QLatin1String("folder")) && book->Type == BookType::Folder) {
        HttpCall call;
        call.Url = CloudEndpoints::Url("ONEDRIVE_API_HOST", ItemPath(book->FullPath) + QStringLiteral("/children"));
        const QJsonObject listing = co_await SendForJson(std::move(call));
        for (const QJsonValue& child : listing.value(QLatin1String("value")).toArray()) {
            const QJsonObject item = child.toObject();
            if (Helpers::ExtensionsHelper::IsImage(item.value(QLatin1String("name")).toString()))
                co_return JsonSize(item, "size");
        }
        throw CloudRequestException("The OneDrive folder holds no image.");
    }
    co_return JsonSize(metadata, "size");
}

} // namespace Quillbeck::Vellix::Model::Storage

namespace Quillbeck::Vellix::Model::Storage {

CloudConnector::TransferSource OneDriveConnector::DownloadSource(const QString& path) const
{
    return {CloudEndpoints::Url("ONEDRIVE_API_HOST", ItemPath(path) + QStringLiteral("/content")), {}};
}

QCoro::Task<int64_t> OneDriveConnector::GetFileSize(QString path)
{
    const QJsonObject metadata = co_await GetMetadata(path);
    co_return JsonSize(metadata, "size");
}

} // namespace Quillbeck::Vellix::Model::Storage
