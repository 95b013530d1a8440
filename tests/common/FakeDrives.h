#pragma once
// The subset of Microsoft Graph, Dropbox API v2, Google Drive API v3 and their sign-in
// services that the connectors use, over one loopback server. One tree of items is shown
// by all three, each in its own identifiers.
#include "LoopbackServer.h"

#include <QMap>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace VellixTest {

struct FakeNode
{
    QString Id;
    QString Name;
    bool IsFolder = false;
    qint64 Size = 0;
    QString Modified = QStringLiteral("2024-03-04T05:06:07Z");
    int Parent = -1;
    QList<int> Children;
};

class FakeDrives
{
public:
    FakeDrives();

    int Root() const { return 0; }
    int AddFolder(int parent, const QString& name, const QString& id = {});
    int AddFile(int parent, const QString& name, qint64 size = 1000);
    // The Dropbox path of a node ("" for the root).
    QString PathOf(int node) const;
    const FakeNode& Node(int node) const { return Nodes[node]; }

    // Points the connectors' build settings at this server.
    void UseForConnectors() const;
    // Signs a connector in as far as the service is concerned: a valid refresh token.
    QString IssueRefreshToken();
    QString Origin() const { return Server.Origin(); }
    int CountRequests(const QString& pathPrefix) const;
    // The answer to a request as the server would give it, without a connection (seeds).
    HttpResponse Answer(const HttpRequest& request) { return Handle(request); }

    QList<FakeNode> Nodes;
    QSet<QString> AccessTokens;
    QSet<QString> RefreshTokens;
    int PageSize = 200;
    // Answers a request before the fake service does, when it gives an answer.
    std::function<std::optional<HttpResponse>(const HttpRequest&)> Intercept;
    // Sign-in: the code the authorization endpoint hands out, and what it was given.
    QString NextCode = QStringLiteral("M.c0de+with/odd=chars%");
    struct Grant
    {
        QString Challenge;
        QString ChallengeMethod;
        QString RedirectUri;
        QString ClientId;
        bool GivesRefreshToken = true;
    };
    // Google issues a refresh token on an application's first consent only, unless the
    // sign-in asks for consent again ("prompt=consent"): the client ids that consented.
    QSet<QString> GoogleConsents;
    QMap<QString, Grant> Codes;
    QMap<QString, QString> LastAuthorizeQuery;
    QMap<QString, QString> LastTokenForm;
    bool RefuseCodeExchange = false;

    LoopbackServer Server;

private:
    HttpResponse Handle(const HttpRequest& request);
    HttpResponse Authorize(const HttpRequest& request);
    HttpResponse Token(const HttpRequest& request);
    HttpResponse Graph(const HttpRequest& request);
    HttpResponse Dropbox(const HttpRequest& request);
    HttpResponse Drive(const HttpRequest& request);
    bool Authorized(const HttpRequest& request) const;
    int FindById(const QString& id) const;
    int FindByPath(const QString& path) const;
    int _next = 1;
};

} // namespace VellixTest
