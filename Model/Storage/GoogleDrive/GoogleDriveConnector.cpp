/*
 * Talks to the Drive API by building request addresses and turning the JSON answers into the types
 * that the shared CloudConnector works with. Items are found by id, so the Path of an entry
 * carries an id and only its Name carries readable text. A listing passes from ChildrenQuery
 * through SendForJson to ParseFolderPage, whose token comes back as the next continuation. Sizes
 * are not part of a listing and are asked for item by item through GetMetadata.
 */
#include "Model/Storage/GoogleDrive/GoogleDriveConnector.h"

#include "Model/Helpers/ExtensionsHelper.h"
#include "Model/Storage/Cloud/CloudEndpoints.h"
#include "Model/Storage/Cloud/CloudErrors.h"
#include "Platform/BuildSettings.h"

#include <QJsonArray>

namespace Quillbeck::Vellix::Model::Storage {

namespace {

OAuthConfig GoogleOAuth()
{
    OAuthConfig config;
    config.Scheme = QStringLiteral("vellix.gdrive");
    config.AuthorizationUrl = CloudEndpoints::Url("GDRIVE_AUTH_HOST", QStringLiteral("/o/oauth2/v2/auth"));
    config.TokenUrl = CloudEndpoints::Url("GDRIVE_TOKEN_HOST", QStringLiteral("/oauth2/v4/token"));
    config.ClientId = Platform::BuildSettings::Value("GDRIVE_CLIENT_ID");
    config.Scope = QStringLiteral("openid profile https://www.googleapis.com/auth/drive.readonly");
    // The part before the colon must stay equal to config.Scheme above, so that the redirect leads
    // back to this connector.
    config.RedirectUri = QStringLiteral("vellix.gdrive:/oauth2redirect");
    // Google gives a refresh token on the first consent only: a sign-in after clearing
    // the association (or on another installation) asks for consent again to get one.
    config.ExtraAuthorizationParameters = {{QStringLiteral("access_type"), QStringLiteral("offline")},
                                           {QStringLiteral("prompt"), QStringLiteral("consent")}};
    return config;
}

QString Encoded(const QString& text)
{
    // Percent-encoded text is plain ASCII, so the Latin-1 conversion loses nothing. Characters
    // such as &, = and ' are encoded too, which keeps a query or token from running into the next
    // URL parameter.
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

} // namespace

std::shared_ptr<GoogleDriveConnector> GoogleDriveConnector::Instance()
{
    static const std::shared_ptr<GoogleDriveConnector> instance = std::make_shared<GoogleDriveConnector>();
    return instance;
}

GoogleDriveConnector::GoogleDriveConnector() : CloudConnector(QStringLiteral("GoogleDriveRefreshToken"), GoogleOAuth()) {}

QString GoogleDriveConnector::ChildrenQuery(const QString& folderId)
{
    QString id = folderId.isEmpty() ? QStringLiteral("root") : folderId;
    // Backslashes are doubled before quotes are escaped; in the other order the backslash added
    // for a quote would itself be doubled. An id a'b gives 'a\'b' in parents and trashed=false.
    id.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    id.replace(QLatin1Char('\''), QLatin1String("\\'"));
    return QLatin1Char('\'') + id + QLatin1String("' in parents and trashed=false");
}

QCoro::Task<RemoteFolderPage> GoogleDriveConnector::GetFolderPage(QString path, QString continuation)
{
    // The query is repeated on every page, with the token added from the second one on, because
    // Drive expects a token together with the parameters that produced it.
    QString address = QStringLiteral("/drive/v3/files?pageSize=500&q=") + Encoded(ChildrenQuery(path));
    if (!continuation.isEmpty())
        address += QStringLiteral("&pageToken=") + Encoded(continuation);
    HttpCall call;
    call.Url = CloudEndpoints::Url("GDRIVE_API_HOST", address);
    const QJsonObject answer = co_await SendForJson(std::move(call));
    co_return ParseFolderPage(answer);
}

RemoteFolderPage GoogleDriveConnector::ParseFolderPage(const QJsonObject& answer)
{
    const QJsonValue files = answer.value(QLatin1String("files"));
    if (!files.isArray())
        throw CloudRequestException("Google Drive's listing lacks \"files\".");
    RemoteFolderPage page;
    for (const QJsonValue& value : files.toArray()) {
        const QJsonObject file = value.toObject();
        RemoteItemData item;
        // Drive has no folder flag; a folder is a file with a special MIME type.
        item.IsFolder = file.value(QLatin1String("mimeType")).toString() == FolderMimeType();
        item.Path = JsonText(file, "id");
        item.Name = JsonText(file, "name");
        page.Entries.append(item);
    }
    // Drive leaves the token out on the last page. The missing value reads as an empty string,
    // which is how a listing ends.
    page.Continuation = answer.value(QLatin1String("nextPageToken")).toString();
    return page;
}

QCoro::Task<QJsonObject> GoogleDriveConnector::GetMetadata(QString path)
{
    HttpCall call;
    // Without a fields parameter Drive's answer has no size. %2C is an encoded comma, so the list
    // reads id,name,mimeType,size.
    call.Url = CloudEndpoints::Url("GDRIVE_API_HOST",
                                   QStringLiteral("/drive/v3/files/") + Encoded(path)
                                       + QStringLiteral("?fields=id%2Cname%2CmimeType%2Csize"));
    co_return co_await SendForJson(std::move(call));
}

QCoro::Task<int64_t> GoogleDriveConnector::GetSyncSize(BookPtr book)
{
    if (!book || book->FolderType != Model::FolderType::GoogleDrive)
        throw std::runtime_error("Google Drive file or folder only.");
    const QJsonObject metadata = co_await GetMetadata(book->FullPath);
    if (metadata.value(QLatin1String("mimeType")).toString() == FolderMimeType() && book->Type == BookType::Folder) {
        const RemoteFolderData listing = co_await GetFolderContent(book->FullPath, QString());
        for (const RemoteItemData& item : listing.Entries) {
            // The name is tested, not the path, since an id has no extension. Subfolders are
            // passed over even when their name looks like that of an image.
            if (!item.IsFolder && Helpers::ExtensionsHelper::IsImage(item.Name)) {
                // The listed item has no size, so the image that was found costs one more request.
                const QJsonObject child = co_await GetMetadata(item.Path);
                co_return JsonSize(child, "size");
            }
        }
        throw CloudRequestException("The Google Drive folder holds no image.");
    }
    co_return JsonSize(metadata, "size");
}

} // namespace Quillbeck::Vellix::Model::Storage

namespace Quillbeck::Vellix::Model::Storage {

CloudConnector::TransferSource GoogleDriveConnector::DownloadSource(const QString& path) const
{
    // alt=media makes Drive answer with the file's content; the same address without it gives the
    // metadata that GetMetadata reads.
    return {CloudEndpoints::Url("GDRIVE_API_HOST", QStringLiteral("/drive/v3/files/") + Encoded(path)
                                                       + QStringLiteral("?alt=media")),
            {}};
}

QCoro::Task<int64_t> GoogleDriveConnector::GetFileSize(QString path)
{
    const QJsonObject metadata = co_await GetMetadata(path);
    co_return JsonSize(metadata, "size");
}

} // namespace Quillbeck::Vellix::Model::Storage
