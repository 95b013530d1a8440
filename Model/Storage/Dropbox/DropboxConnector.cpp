/*
 * Talks to Dropbox by posting JSON bodies and turning the JSON answers into the types that the
 * shared CloudConnector works with. The static body builders and parsers do no network work; Post
 * joins them to SendForJson, and the coroutines above it choose the API path. Listings are paged:
 * the cursor of one answer comes back as the continuation of the next call. DownloadSource only
 * describes a transfer, as an address and a header, and starts nothing itself.
 */
#include "Model/Storage/Dropbox/DropboxConnector.h"

#include "Model/Helpers/CustomPath.h"
#include "Model/Helpers/ExtensionsHelper.h"
#include "Model/Storage/Cloud/CloudEndpoints.h"
#include "Model/Storage/Cloud/CloudErrors.h"
#include "Platform/BuildSettings.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace Quillbeck::Vellix::Model::Storage {

namespace {

OAuthConfig DropboxOAuth()
{
    OAuthConfig config;
    config.Scheme = QStringLiteral("vellix-dropbox");
    config.AuthorizationUrl = CloudEndpoints::Url("DROPBOX_AUTH_HOST", QStringLiteral("/oauth2/authorize"));
    config.TokenUrl = CloudEndpoints::Url("DROPBOX_API_HOST", QStringLiteral("/oauth2/token"));
    config.ClientId = Platform::BuildSettings::Value("DROPBOX_CLIENT_ID");
    // The setting may name the authority alone or the whole registered redirect.
    const QString authority = Platform::BuildSettings::Value("DROPBOX_REDIRECT_AUTHORITY");
    config.RedirectUri = authority.startsWith(QLatin1String("vellix-dropbox://"))
        ? authority
        : QStringLiteral("vellix-dropbox://") + authority;
    // Without it Dropbox issues a short-lived token and no refresh token.
    config.ExtraAuthorizationParameters = {{QStringLiteral("token_access_type"), QStringLiteral("offline")}};
    return config;
}

// A JSON string literal, quotes included.
QByteArray Quoted(const QString& text)
{
    // QJsonDocument writes only arrays and objects at its top level, so the text is wrapped in an
    // array and the brackets are cut off again. For a"b the array is ["a\"b"] and the result is
    // "a\"b"; the escaping is left to Qt.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

} // namespace

std::shared_ptr<DropboxConnector> DropboxConnector::Instance()
{
    static const std::shared_ptr<DropboxConnector> instance = std::make_shared<DropboxConnector>();
    return instance;
}

DropboxConnector::DropboxConnector() : CloudConnector(QStringLiteral("DropboxAccessToken"), DropboxOAuth()) {}

QByteArray DropboxConnector::ListFolderBody(const QString& path)
{
    // The path goes through Quoted because a folder name may hold quotes or backslashes. For
    // /Comics the body starts with {"path":"/Comics","recursive":false, so only direct children
    // are listed.
    return "{\"path\":" + Quoted(path) + ",\"recursive\":false,\"include_media_info\":false}";
}

QByteArray DropboxConnector::ContinueBody(const QString& cursor)
{
    return "{\"cursor\":" + Quoted(cursor) + "}";
}

QByteArray DropboxConnector::MetadataBody(const QString& path)
{
    return "{\"path\":" + Quoted(path) + ",\"include_media_info\":false}";
}

QString DropboxConnector::ParentPathOf(const QString& path) const
{
    return Helpers::CustomPath::ExtractFolder(path);
}

// The body is taken by value and moved on, so the coroutine owns it while suspended. The path is a
// bare pointer and must outlive the call, as the string literals passed here do.
QCoro::Task<QJsonObject> DropboxConnector::Post(const char* apiPath, QByteArray body)
{
    HttpCall call;
    call.Method = "POST";
    call.Url = CloudEndpoints::Url("DROPBOX_API_HOST", QString::fromLatin1(apiPath));
    call.ContentType = "application/json";
    call.Body = std::move(body);
    co_return co_await SendForJson(std::move(call));
}

RemoteItemData DropboxConnector::GetRemoteItemData(const QJsonObject& entry)
{
    RemoteItemData data;
    data.IsFolder = entry.value(QLatin1String(".tag")).toString() == QLatin1String("folder");
    const QDateTime modified = QDateTime::fromString(entry.value(QLatin1String("server_modified")).toString(), Qt::ISODate);
    // A missing or unreadable date, which folders have as Dropbox gives them none, becomes a null
    // QDateTime and does not fail the entry.
    data.Modified = modified.isValid() ? modified : QDateTime();
    data.Path = JsonText(entry, "path_display");
    // The name is cut from the display path, so Path and Name agree.
    data.Name = Helpers::CustomPath::ExtractFile(data.Path, true);
    return data;
}

QCoro::Task<RemoteFolderPage> DropboxConnector::GetFolderPage(QString path, QString continuation)
{
    QJsonObject answer;
    // The continuation call sends the cursor alone, since the cursor already stands for the folder
    // and the options of the first request; path is not used then.
    if (continuation.isEmpty())
        answer = co_await Post("/2/files/list_folder", ListFolderBody(path));
    else
        answer = co_await Post("/2/files/list_folder/continue", ContinueBody(continuation));
    co_return ParseFolderPage(answer);
}

RemoteFolderPage DropboxConnector::ParseFolderPage(const QJsonObject& answer)
{
    const QJsonValue entries = answer.value(QLatin1String("entries"));
    // An empty array is a valid empty folder; only a missing or differently typed member is an
    // error.
    if (!entries.isArray())
        throw CloudRequestException("Dropbox's listing lacks \"entries\".");
    RemoteFolderPage page;
    for (const QJsonValue& entry : entries.toArray())
        page.Entries.append(GetRemoteItemData(entry.toObject()));
    if (answer.value(QLatin1String("has_more")).toBool()) {
        page.Continuation = answer.value(QLatin1String("cursor")).toString();
        // An empty Continuation means the last page to the caller. Without this check a listing
        // cut short would pass for a complete one.
        if (page.Continuation.isEmpty())
            throw CloudRequestException("Dropbox announced more entries without a cursor.");
    }
    return page;
}

QCoro::Task<QJsonObject> DropboxConnector::GetMetadata(QString path)
{
    co_return co_await Post("/2/files/get_metadata", MetadataBody(path));
}

QCoro::Task<int64_t> DropboxConnector::GetSyncSize(BookPtr book)
{
    if (!book || book->FolderType != Model::FolderType::Dropbox)
        throw std::runtime_error("Dropbox file or folder only.");
    const QJsonObject metadata = co_await GetMetadata(book->FullPath);
    // Both the remote item and the book must be folders. A folder has no size of its own, so the
    // size of the first image listed stands for the whole book.
    if (metadata.value(QLatin1String(".tag")).toString() == QLatin1String("folder") && book->Type == BookType::Folder) {
        const QJsonObject listing = co_await Post("/2/files/list_folder", ListFolderBody(book->FullPath));
        for (const QJsonValue& child : listing.value(QLatin1String("entries")).toArray()) {
            const QJsonObject entry = child.toObject();
            if (Helpers::ExtensionsHelper::IsImage(entry.value(QLatin1String("path_display")).toString()))
                co_return JsonSize(entry, "size");
        }
        throw CloudRequestException("The Dropbox folder holds no image.");
    }
    co_return JsonSize(metadata, "size");
}

} // namespace Quillbeck::Vellix::Model::Storage

namespace Quillbeck::Vellix::Model::Storage {

// Quoted does not serve here, because QJsonDocument leaves characters such as é as raw UTF-8
// bytes, which a header cannot carry.
CloudConnector::TransferSource DropboxConnector::DownloadSource(const QString& path) const
{
    // A header holds ASCII only: the path's other characters go as JSON escapes.
    QByteArray argument = "{\"path\":\"";
    for (const QChar c : path) {
        const char16_t u = c.unicode();
        if (u == u'"' || u == u'\\')
            argument += '\\' + QByteArray(1, char(u));
        else if (u < 0x20 || u > 0x7e)
            argument += "\\u" + QByteArray::number(u, 16).rightJustified(4, '0');
        else
            argument += char(u);
    }
    argument += "\"}";
    return {CloudEndpoints::Url("DROPBOX_CONTENT_HOST", QStringLiteral("/2/files/download")),
            {{QByteArrayLiteral("Dropbox-API-Arg"), argument}}};
}

bool DropboxConnector::IsImageEntry(const RemoteItemData& entry) const
{
    return !entry.IsFolder && Helpers::ExtensionsHelper::IsImage(entry.Path);
}

} // namespace Quillbeck::Vellix::Model::Storage
