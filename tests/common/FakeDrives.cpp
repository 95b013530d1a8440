/*
 * Answers the sign-in, listing and metadata calls of three cloud drives from one in-memory tree,
 * so that connectors can be tested without the real services. Nodes refer to each other by index
 * into Nodes, and entries are only appended here, so an index stays valid. A request enters
 * through Handle, which picks a service by path. Authorize stores a grant under a code, Token
 * trades that code or a refresh token for an access token, and Graph, Dropbox and Drive demand
 * that token before they read the tree. Tests steer the outcome by changing the public fields
 * between requests.
 */
#include "FakeDrives.h"

#include "Platform/BuildSettings.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>

namespace VellixTest {

namespace {
QByteArray Json(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}
// Graph and Drive share this 401 for a missing or unknown token; Dropbox answers in its own error
// shape.
HttpResponse Refused()
{
    return HttpResponse::Json(R"({"error":{"code":"InvalidAuthenticationToken","message":"expired"}})", 401);
}
} // namespace

// The handler captures this object's address, so the object must stay in place while the server
// can call it. The root must be the first node: Root() returns 0, and PathOf stops climbing at
// index 0.
FakeDrives::FakeDrives() : Server([this](const HttpRequest& request) { return Handle(request); })
{
    FakeNode root;
    root.Id = QStringLiteral("root");
    root.IsFolder = true;
    Nodes.append(root);
}

// Returns the new node's index, not its id. A given id is used as it is and does not advance the
// counter; duplicates are not checked, and FindById then finds the earlier node. The parent must
// be an existing index, and it is looked up after the append because growing the list can move its
// elements.
int FakeDrives::AddFolder(int parent, const QString& name, const QString& id)
{
    FakeNode node;
    node.Id = id.isEmpty() ? QStringLiteral("id%1").arg(_next++) : id;
    node.Name = name;
    node.IsFolder = true;
    node.Parent = parent;
    Nodes.append(node);
    Nodes[parent].Children.append(static_cast<int>(Nodes.size() - 1));
    return static_cast<int>(Nodes.size() - 1);
}

int FakeDrives::AddFile(int parent, const QString& name, qint64 size)
{
    FakeNode node;
    node.Id = QStringLiteral("id%1").arg(_next++);
    node.Name = name;
    node.Size = size;
    node.Parent = parent;
    Nodes.append(node);
    Nodes[parent].Children.append(static_cast<int>(Nodes.size() - 1));
    return static_cast<int>(Nodes.size() - 1);
}

// Climbs the parents and puts each name in front, stopping before the root. For "b.zip" in folder
// "a" the path grows from "/b.zip" to "/a/b.zip"; the root gives "".
QString FakeDrives::PathOf(int node) const
{
    QString path;
    for (int n = node; n > 0; n = Nodes[n].Parent)
        path.prepend(QLatin1Char('/') + Nodes[n].Name);
    return path;
}

// All the hosts get the same origin, so only the request path tells the services apart in Handle.
// The variables belong to the whole process: they outlive this object, and the last instance to
// call this wins.
void FakeDrives::UseForConnectors() const
{
    Quillbeck::Vellix::Platform::BuildSettings::AllowTestOverrides();
    const QByteArray origin = Origin().toUtf8();
    for (const char* name : {"ONEDRIVE_AUTH_HOST", "ONEDRIVE_API_HOST", "DROPBOX_AUTH_HOST", "DROPBOX_API_HOST",
                             "DROPBOX_CONTENT_HOST", "GDRIVE_AUTH_HOST", "GDRIVE_TOKEN_HOST", "GDRIVE_API_HOST"})
        qputenv((QByteArray("VELLIX_") + name).constData(), origin);
    qputenv("VELLIX_ONEDRIVE_CLIENT_ID", "0b0e5a1c-1111-2222-3333-444455556666");
    qputenv("VELLIX_DROPBOX_CLIENT_ID", "abcdefghij12345");
    qputenv("VELLIX_GDRIVE_CLIENT_ID", "123456789012-abcdefghijklmnopqrstuvwxyz012345.apps.example");
    qputenv("VELLIX_DROPBOX_REDIRECT_AUTHORITY", "auth.vellix.example");
}

// The token holds characters that must be escaped in a form body, so a client that sends it
// unescaped risks a mismatch in Token. The number follows the set's size: the first token is
// "rt+/=1".
QString FakeDrives::IssueRefreshToken()
{
    const QString token = QStringLiteral("rt+/=%1").arg(RefreshTokens.size() + 1);
    RefreshTokens.insert(token);
    return token;
}

// Counts what the server has recorded. Answer() goes straight to Handle, which records nothing
// itself.
int FakeDrives::CountRequests(const QString& pathPrefix) const
{
    int count = 0;
    for (const auto& request : Server.Requests)
        if (request.Path().startsWith(pathPrefix))
            ++count;
    return count;
}

int FakeDrives::FindById(const QString& id) const
{
    for (int i = 0; i < Nodes.size(); ++i)
        if (Nodes[i].Id == id)
            return i;
    return -1;
}

// Compares exactly, including case. The root's path is "", so an empty path finds index 0.
int FakeDrives::FindByPath(const QString& path) const
{
    for (int i = 0; i < Nodes.size(); ++i)
        if (PathOf(i) == path)
            return i;
    return -1;
}

// Time plays no part: a token works as long as it is in AccessTokens, so a test expires one by
// removing it.
bool FakeDrives::Authorized(const HttpRequest& request) const
{
    return AccessTokens.contains(QString::fromUtf8(request.Bearer()));
}

HttpResponse FakeDrives::Handle(const HttpRequest& request)
{
    // Runs before any state changes, so an intercepted sign-in call leaves the grants, tokens and
    // last-seen fields as they were. An empty optional lets the request through.
    if (Intercept)
        if (auto answer = Intercept(request))
            return *answer;
    const QString path = request.Path();
    // The sign-in endpoints are matched by suffix, since their prefixes differ, and are tested
    // before the service prefixes. An item whose id is "token" would therefore reach Token instead
    // of Drive.
    if (path.endsWith(QLatin1String("/authorize")) || path == QLatin1String("/o/oauth2/v2/auth"))
        return Authorize(request);
    if (path.endsWith(QLatin1String("/token")))
        return Token(request);
    if (path.startsWith(QLatin1String("/v1.0/")))
        return Graph(request);
    if (path.startsWith(QLatin1String("/2/files/")))
        return Dropbox(request);
    if (path.startsWith(QLatin1String("/drive/v3/files")))
        return Drive(request);
    return HttpResponse::Json("{}", 404);
}

// Consents at once, with no page to fill in, and redirects back with the code. The grant keeps
// what Token must compare later.
HttpResponse FakeDrives::Authorize(const HttpRequest& request)
{
    LastAuthorizeQuery = request.Query();
    Grant grant;
    grant.Challenge = LastAuthorizeQuery.value(QStringLiteral("code_challenge"));
    grant.ChallengeMethod = LastAuthorizeQuery.value(QStringLiteral("code_challenge_method"));
    grant.RedirectUri = LastAuthorizeQuery.value(QStringLiteral("redirect_uri"));
    grant.ClientId = LastAuthorizeQuery.value(QStringLiteral("client_id"));
    if (request.Path().startsWith(QLatin1String("/o/oauth2/"))) {
        // Must be worked out before the client id is recorded below. A client's first sign-in
        // gives a refresh token, a second one does not, and a second one with prompt=consent does.
        grant.GivesRefreshToken = !GoogleConsents.contains(grant.ClientId)
            || LastAuthorizeQuery.value(QStringLiteral("prompt")) == QLatin1String("consent");
        GoogleConsents.insert(grant.ClientId);
    }
    // Keyed by the raw code, while the redirect carries it percent-encoded ("+" as "%2B"), so the
    // client has to decode it. Reusing NextCode replaces a grant that is still pending.
    Codes.insert(NextCode, grant);
    HttpResponse response;
    response.Status = 302;
    // The query is appended with "?", so the redirect URI must not have a query of its own.
    const QString location = grant.RedirectUri + QStringLiteral("?code=")
        + QString::fromLatin1(QUrl::toPercentEncoding(NextCode)) + QStringLiteral("&state=")
        + QString::fromLatin1(QUrl::toPercentEncoding(LastAuthorizeQuery.value(QStringLiteral("state"))));
    response.Headers.append(qMakePair(QByteArray("Location"), location.toUtf8()));
    return response;
}

HttpResponse FakeDrives::Token(const HttpRequest& request)
{
    LastTokenForm = request.Form();
    const QString grantType = LastTokenForm.value(QStringLiteral("grant_type"));
    QJsonObject answer;
    if (grantType == QLatin1String("authorization_code")) {
        const QString code = LastTokenForm.value(QStringLiteral("code"));
        // A refusal here leaves the code in Codes, so the same code can be exchanged once
        // RefuseCodeExchange is cleared.
        if (RefuseCodeExchange || !Codes.contains(code))
            return HttpResponse::Json(R"({"error":"invalid_grant"})", 400);
        // Taking the grant out makes the code single use, even when a check below fails.
        const Grant grant = Codes.take(code);
        const QByteArray verifier = LastTokenForm.value(QStringLiteral("code_verifier")).toUtf8();
        // The PKCE S256 transform: the 32-byte hash becomes 43 base64url characters without
        // padding, which must equal the challenge sent to Authorize.
        const QString challenge = QString::fromLatin1(QCryptographicHash::hash(verifier, QCryptographicHash::Sha256)
                                                          .toBase64(QByteArray::Base64UrlEncoding
                                                                    | QByteArray::OmitTrailingEquals));
        if (grant.ChallengeMethod != QLatin1String("S256") || challenge != grant.Challenge
            || LastTokenForm.value(QStringLiteral("redirect_uri")) != grant.RedirectUri
            || LastTokenForm.value(QStringLiteral("client_id")) != grant.ClientId)
            return HttpResponse::Json(R"({"error":"invalid_grant"})", 400);
        if (grant.GivesRefreshToken)
            answer.insert(QStringLiteral("refresh_token"), IssueRefreshToken());
    } else if (grantType == QLatin1String("refresh_token")) {
        // The refresh token stays valid and is not replaced, so this answer carries an access
        // token only.
        if (!RefreshTokens.contains(LastTokenForm.value(QStringLiteral("refresh_token"))))
            return HttpResponse::Json(R"({"error":"invalid_grant"})", 400);
    } else {
        return HttpResponse::Json(R"({"error":"unsupported_grant_type"})", 400);
    }
    // Numbered from the set's size, so the first is "at-1" and clearing the set starts the count
    // again.
    const QString access = QStringLiteral("at-%1").arg(AccessTokens.size() + 1);
    AccessTokens.insert(access);
    answer.insert(QStringLiteral("access_token"), access);
    answer.insert(QStringLiteral("token_type"), QStringLiteral("Bearer"));
    answer.insert(QStringLiteral("expires_in"), 3600);
    return HttpResponse::Json(Json(answer));
}

HttpResponse FakeDrives::Graph(const HttpRequest& request)
{
    if (!Authorized(request))
        return Refused();
    // Captures the drive id, the item id and an optional "/children". The drive id is not checked.
    // In "/v1.0/me/drive/items/root/children" the item id is "root", which is the root node's own
    // id.
    static const QRegularExpression children(QStringLiteral("^/v1\\.0/(?:me/drive|drives/([^/]+))/items/([^/]+)(/children)?$"));
    const auto match = children.match(request.Path());
    const int node = match.hasMatch() ? FindById(match.captured(2)) : -1;
    if (node < 0)
        return HttpResponse::Json(R"({"error":{"code":"itemNotFound"}})", 404);
    auto item = [this](int n) {
        QJsonObject object{{QStringLiteral("id"), Nodes[n].Id},
                           {QStringLiteral("name"), Nodes[n].Name},
                           {QStringLiteral("lastModifiedDateTime"), Nodes[n].Modified},
                           {QStringLiteral("size"), static_cast<double>(Nodes[n].Size)}};
        // Clients tell folders from files by which of these two members is present, so an item
        // must have just one.
        if (Nodes[n].IsFolder)
            object.insert(QStringLiteral("folder"), QJsonObject{{QStringLiteral("childCount"), Nodes[n].Children.size()}});
        else
            object.insert(QStringLiteral("file"), QJsonObject{});
        return object;
    };
    if (match.captured(3).isEmpty())
        return HttpResponse::Json(Json(item(node)));
    // The skip token is simply the index of the next child; a missing one starts at 0.
    const int offset = request.Query().value(QStringLiteral("$skiptoken"), QStringLiteral("0")).toInt();
    QJsonArray value;
    const QList<int>& kids = Nodes[node].Children;
    for (int i = offset; i < kids.size() && i < offset + PageSize; ++i)
        value.append(item(kids[i]));
    QJsonObject answer{{QStringLiteral("value"), value}};
    // With 5 children and a PageSize of 2, the pages start at 0, 2 and 4, and the last has no link
    // because 4 + 2 is not below 5. The old query is cut off first, so that tokens replace each
    // other instead of piling up. PageSize must be positive, or the link would never advance.
    if (offset + PageSize < kids.size())
        answer.insert(QStringLiteral("@odata.nextLink"),
                      Origin() + QString::fromUtf8(request.Target.left(request.Target.indexOf('?') < 0 ? request.Target.size() : request.Target.indexOf('?')))
                          + QStringLiteral("?$skiptoken=%1").arg(offset + PageSize));
    return HttpResponse::Json(Json(answer));
}

HttpResponse FakeDrives::Dropbox(const HttpRequest& request)
{
    if (!Authorized(request))
        return HttpResponse::Json(R"({"error_summary":"expired_access_token/","error":{".tag":"expired_access_token"}})", 401);
    // A body that is not valid JSON becomes an empty object, whose missing path reads as "" and so
    // means the root.
    const QJsonObject body = QJsonDocument::fromJson(request.Body).object();
    auto entry = [this](int n) {
        QJsonObject object{{QStringLiteral(".tag"), Nodes[n].IsFolder ? QStringLiteral("folder") : QStringLiteral("file")},
                           {QStringLiteral("name"), Nodes[n].Name},
                           {QStringLiteral("path_display"), PathOf(n)},
                           {QStringLiteral("id"), QStringLiteral("id:") + Nodes[n].Id}};
        if (!Nodes[n].IsFolder) {
            object.insert(QStringLiteral("server_modified"), Nodes[n].Modified);
            object.insert(QStringLiteral("size"), static_cast<double>(Nodes[n].Size));
        }
        return object;
    };
    const QString path = request.Path();
    int node = -1;
    int offset = 0;
    if (path == QLatin1String("/2/files/list_folder") || path == QLatin1String("/2/files/get_metadata")) {
        node = FindByPath(body.value(QStringLiteral("path")).toString());
    } else if (path == QLatin1String("/2/files/list_folder/continue")) {
        // The cursor has the form "c:node:offset", as built below: "c:0:200" continues the root at
        // its child 200.
        const QStringList cursor = body.value(QStringLiteral("cursor")).toString().split(QLatin1Char(':'));
        if (cursor.size() == 3) {
            node = cursor[1].toInt();
            offset = cursor[2].toInt();
        }
    }
    // The upper bound matters because a cursor's node number comes from the client. Unhandled
    // paths under "/2/files/" also end here, with node still -1.
    if (node < 0 || node >= Nodes.size())
        return HttpResponse::Json(R"({"error_summary":"path/not_found/","error":{".tag":"path"}})", 409);
    if (path == QLatin1String("/2/files/get_metadata"))
        return HttpResponse::Json(Json(entry(node)));
    QJsonArray entries;
    const QList<int>& kids = Nodes[node].Children;
    for (int i = offset; i < kids.size() && i < offset + PageSize; ++i)
        entries.append(entry(kids[i]));
    const bool more = offset + PageSize < kids.size();
    // The cursor is sent even on the last page, so has_more is what ends the paging; continuing
    // anyway gives an empty list.
    QJsonObject answer{{QStringLiteral("entries"), entries},
                       {QStringLiteral("has_more"), more},
                       {QStringLiteral("cursor"), QStringLiteral("c:%1:%2").arg(node).arg(offset + PageSize)}};
    return HttpResponse::Json(Json(answer));
}

HttpResponse FakeDrives::Drive(const HttpRequest& request)
{
    if (!Authorized(request))
        return Refused();
    const QString path = request.Path();
    const QMap<QString, QString> query = request.Query();
    // Unlike the other two services, the size is sent as a decimal string, and the MIME type alone
    // marks a folder.
    auto file = [this](int n) {
        return QJsonObject{{QStringLiteral("id"), Nodes[n].Id},
                           {QStringLiteral("name"), Nodes[n].Name},
                           {QStringLiteral("mimeType"), Nodes[n].IsFolder ? QStringLiteral("application/vnd.google-apps.folder")
                                                                         : QStringLiteral("application/zip")},
                           {QStringLiteral("size"), QString::number(Nodes[n].Size)}};
    };
    if (path != QLatin1String("/drive/v3/files")) {
        const int node = FindById(path.mid(QStringLiteral("/drive/v3/files/").size()));
        return node < 0 ? HttpResponse::Json("{}", 404) : HttpResponse::Json(Json(file(node)));
    }
    // The query language: a quoted id with \\ and \' escapes.
    static const QRegularExpression parents(QStringLiteral("^'((?:[^'\\\\]|\\\\.)*)' in parents and trashed=false$"));
    // Only this exact form of query is accepted; any other filter or spacing gets a 400.
    const auto match = parents.match(query.value(QStringLiteral("q")));
    if (!match.hasMatch())
        return HttpResponse::Json(R"({"error":{"code":400,"message":"Invalid Value"}})", 400);
    QString id = match.captured(1);
    // The pattern guarantees that a quote inside the id follows its own escaping backslash, so
    // this step cannot split an escaped backslash. For example, "it\'s" becomes "it's".
    id.replace(QStringLiteral("\\'"), QStringLiteral("'"));
    id.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
    const int node = FindById(id);
    QJsonArray files;
    const int offset = query.value(QStringLiteral("pageToken"), QStringLiteral("0")).toInt();
    // The smaller limit wins: with PageSize at 200, a request without pageSize gets 100 files, and
    // with PageSize at 2, one that asks for 1000 gets 2.
    const int size = std::min(PageSize, query.value(QStringLiteral("pageSize"), QStringLiteral("100")).toInt());
    // An unknown parent id gives an empty list with a success status, not a 404 as in the
    // single-file lookup above.
    const QList<int> kids = node < 0 ? QList<int>() : Nodes[node].Children;
    for (int i = offset; i < kids.size() && i < offset + size; ++i)
        files.append(file(kids[i]));
    QJsonObject answer{{QStringLiteral("files"), files}};
    // The token holds only the offset, so the client must send the same q again with it. It is
    // left out on the last page.
    if (offset + size < kids.size())
        answer.insert(QStringLiteral("nextPageToken"), QString::number(offset + size));
    return HttpResponse::Json(Json(answer));
}

} // namespace VellixTest
