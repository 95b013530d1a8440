// Writes the seed corpus of the cloud answers fuzzer: the loopback fake services' answers to
// listings, metadata and token requests, each behind the byte that picks its reader.
// Usage: seeds_CloudAnswers <folder>
#include "Model/Storage/Dropbox/DropboxConnector.h"
#include "Model/Storage/GoogleDrive/GoogleDriveConnector.h"
#include "common/FakeDrives.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QUrl>

#include <cstdio>

using namespace VellixTest;
using namespace Quillbeck::Vellix::Model::Storage;

namespace {

int g_count = 0;

void Write(const QString& folder, char reader, const QByteArray& body)
{
    QFile file(QDir(folder).filePath(QStringLiteral("seed-%1").arg(++g_count)));
    if (file.open(QIODevice::WriteOnly))
        file.write(QByteArray(1, reader) + body);
}

HttpRequest Request(const QByteArray& method, const QString& target, const QByteArray& body = {},
                    const QByteArray& token = "at-seed")
{
    HttpRequest request;
    request.Method = method;
    request.Target = target.toUtf8();
    request.Body = body;
    if (!token.isEmpty())
        request.Headers.insert("authorization", "Bearer " + token);
    return request;
}

QString Encoded(const QString& text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: seeds_CloudAnswers <folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);

    FakeDrives drives;
    drives.AccessTokens.insert(QStringLiteral("at-seed"));
    const int comics = drives.AddFolder(drives.Root(), QStringLiteral("Comics"));
    const int saga = drives.AddFile(comics, QStringLiteral("Saga #1.cbz"), 5'000'000'000LL);
    drives.AddFile(comics, QStringLiteral("Ünïcode \"quoted\".pdf"), 1234);
    drives.AddFolder(comics, QStringLiteral("Pages"));
    drives.PageSize = 2;

    const QString item = drives.Node(saga).Id;
    const QString folderId = drives.Node(comics).Id;
    // OneDrive: a first page with its next link, and an item's metadata.
    Write(folder, 0, drives.Answer(Request("GET", "/v1.0/me/drive/items/" + folderId + "/children")).Body);
    Write(folder, 0, drives.Answer(Request("GET", "/v1.0/me/drive/items/root/children")).Body);
    Write(folder, 3, drives.Answer(Request("GET", "/v1.0/me/drive/items/" + item)).Body);
    // Dropbox: a page that has more, and a refused call.
    Write(folder, 1, drives.Answer(Request("POST", "/2/files/list_folder", DropboxConnector::ListFolderBody("/Comics"))).Body);
    Write(folder, 1, drives.Answer(Request("POST", "/2/files/list_folder", DropboxConnector::ListFolderBody(""), "stale")).Body);
    Write(folder, 3, drives.Answer(Request("POST", "/2/files/get_metadata", DropboxConnector::MetadataBody("/Comics/Saga #1.cbz"))).Body);
    // Google Drive: a listing and a file's metadata (its size as text).
    Write(folder, 2, drives.Answer(Request("GET", "/drive/v3/files?pageSize=500&q=" + Encoded(GoogleDriveConnector::ChildrenQuery(folderId)))).Body);
    Write(folder, 3, drives.Answer(Request("GET", "/drive/v3/files/" + item + "?fields=id%2Cname%2CmimeType%2Csize")).Body);
    // Token endpoints: a renewal, and a refused grant.
    const QString refresh = drives.IssueRefreshToken();
    const QByteArray form = "grant_type=refresh_token&client_id=c&refresh_token=" + QUrl::toPercentEncoding(refresh);
    Write(folder, 4, drives.Answer(Request("POST", "/common/oauth2/v2.0/token", form, {})).Body);
    Write(folder, 4, drives.Answer(Request("POST", "/oauth2/token", "grant_type=refresh_token&refresh_token=nope", {})).Body);
    std::printf("%d seeds\n", g_count);
    return 0;
}
