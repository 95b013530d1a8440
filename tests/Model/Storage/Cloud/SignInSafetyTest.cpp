// The tokens stay with the services that issued them: token requests are never redirected
// and never outlive the wait for them, an authorised call redirected to another origin goes
// without its token, a credential the vault kept is reported, and a second Google sign-in
// still gets a lasting one.
#include "CloudFixture.h"

#include "Model/Storage/Cloud/CloudErrors.h"

#include <QTcpServer>
#include <QTcpSocket>

namespace {

using namespace VellixTest;
using namespace Quillbeck::Vellix::Model::Storage;

// Takes connections and reads them, but never answers.
class SilentServer
{
public:
    // Port 0 lets the system pick a free port, which Origin() reads back, so the address is usable
    // as soon as the constructor returns.
    SilentServer()
    {
        _server.listen(QHostAddress::LocalHost, 0);
        // The handlers run only while an event loop turns, so the counters move during Await() and
        // SpinUntil(), not between two plain statements.
        QObject::connect(&_server, &QTcpServer::newConnection, &_server, [this] {
            while (QTcpSocket* socket = _server.nextPendingConnection()) {
                ++Accepted;
                // The bytes are read and dropped. The client sees its request accepted and then
                // nothing, which is the state the timeout has to end.
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->readAll(); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
                    ++Closed;
                    // The socket is itself the sender of this signal, so it is deleted later from
                    // the event loop and not inside its own handler.
                    socket->deleteLater();
                });
            }
        });
    }
    QString Origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(_server.serverPort()); }
    int Accepted = 0;
    int Closed = 0;

private:
    // Declared after the counters and therefore destroyed before them, so a handler that runs
    // while the server goes down still finds Closed.
    QTcpServer _server;
};

// The limit is a static shared by the whole process. Restoring it in the destructor keeps a short
// value from reaching later tests, even when an assertion or exception leaves the test early.
class TokenLimit
{
public:
    explicit TokenLimit(std::chrono::milliseconds limit) : _saved(OAuthSession::TokenAnswerLimit)
    {
        OAuthSession::TokenAnswerLimit = limit;
    }
    ~TokenLimit() { OAuthSession::TokenAnswerLimit = _saved; }

private:
    std::chrono::milliseconds _saved;
};

TEST_F(CloudTest, ATokenRequestIsEndedBeforeItsWaitIsGivenUp)
{
    SilentServer silent;
    qputenv("VELLIX_ONEDRIVE_AUTH_HOST", silent.Origin().toUtf8());
    TokenLimit limit(std::chrono::milliseconds(300));
    auto connector = SignedIn<OneDriveConnector>();
    // No answer will ever come, so the limit of 300 ms is what turns the wait into an exception
    // within the test's time.
    EXPECT_THROW(Await(connector->RefreshAccessToken()), CloudRequestException);
    // One connection means that the request was not tried again behind the caller's back.
    EXPECT_EQ(silent.Accepted, 1);
    // The request is closed by the client, not left to call a freed handler when it ends.
    EXPECT_TRUE(SpinUntil([&] { return silent.Closed == 1; }));
    // Silence says nothing about the credential, so a timeout must not sign the user out.
    EXPECT_TRUE(connector->IsLoggedIn());
}

TEST_P(EachService, ARedirectedTokenRequestIsNotSentOnward)
{
    auto connector = SignedInConnector();
    // Returning nullopt leaves the request to the normal fake service. Paths below /moved are let
    // through because they also end in /token: otherwise a client that followed the redirect would
    // be sent on to /moved/moved and so on.
    Drives.Intercept = [this](const HttpRequest& request) -> std::optional<HttpResponse> {
        if (!request.Path().endsWith(QLatin1String("/token")) || request.Path().startsWith(QLatin1String("/moved")))
            return std::nullopt;
        HttpResponse moved;
        // 307 asks the client to repeat the same method and body, so following it would send the
        // credential in the form a second time.
        moved.Status = 307;
        moved.Headers.append({"Location", (Drives.Origin() + QStringLiteral("/moved") + request.Path()).toUtf8()});
        return moved;
    };
    // Nothing but token requests is intercepted, so this exception also shows that the listing
    // needed a token first.
    EXPECT_THROW(Await(connector->GetFolderContent(QString(), QString())), CloudRequestException);
    EXPECT_EQ(Drives.CountRequests(QStringLiteral("/moved")), 0);
    // A redirect is no refusal of the credential.
    EXPECT_TRUE(connector->IsLoggedIn());
}

TEST_P(EachService, TheTokenFollowsARedirectOnlyWithinItsOrigin)
{
    // A second server on its own port is a different origin, though the host is the same. Its 404
    // lets the call end quickly.
    LoopbackServer elsewhere([](const HttpRequest&) { return HttpResponse::Json("{}", 404); });
    struct Case
    {
        const char* name;
        int status;
        bool sameOrigin;
    };
    for (const Case& c : {Case{"same origin", 307, true}, Case{"another origin", 302, false},
                          Case{"another origin, method kept", 308, false}}) {
        SCOPED_TRACE(c.name);
        auto connector = SignedInConnector();
        Drives.Intercept = [&](const HttpRequest& request) -> std::optional<HttpResponse> {
            const QString path = request.Path();
            // Token and authorize requests must work as usual, or there would be no bearer token
            // to observe. A target with hop=1 has been redirected already; letting it through
            // stops an endless loop.
            if (path.endsWith(QLatin1String("/token")) || path.endsWith(QLatin1String("/authorize"))
                || request.Target.contains("hop=1"))
                return std::nullopt;
            const QByteArray origin = (c.sameOrigin ? Drives.Origin() : elsewhere.Origin()).toUtf8();
            HttpResponse moved;
            moved.Status = c.status;
            // The mark is joined to whatever query exists: /files becomes /files?hop=1, and
            // /files?a=1 becomes /files?a=1&hop=1.
            moved.Headers.append({"Location", origin + request.Target + (request.Target.contains('?') ? "&" : "?") + "hop=1"});
            return moved;
        };
        // This server lives through all the cases and its list keeps growing, so each case
        // compares against the count at its start.
        const int before = static_cast<int>(elsewhere.Requests.size());
        try {
            Await(connector->GetFolderContent(QString(), QString()));
        } catch (const std::exception&) {
            // Another origin answers what it likes; only what it was sent counts here.
        }
        if (c.sameOrigin) {
            EXPECT_EQ(elsewhere.Requests.size(), before);
            bool hopped = false;
            for (const auto& request : Drives.Server.Requests)
                if (request.Target.contains("hop=1")) {
                    hopped = true;
                    EXPECT_FALSE(request.Bearer().isEmpty());
                }
            EXPECT_TRUE(hopped);
        } else {
            // Exactly one more request proves that the redirect was followed, without which the
            // missing token would prove nothing. It also guards last() against an empty list.
            ASSERT_EQ(elsewhere.Requests.size(), before + 1);
            EXPECT_TRUE(elsewhere.Requests.last().Bearer().isEmpty());
            // Bearer() could be empty for a header of another form, so the header itself must be
            // absent too.
            EXPECT_FALSE(elsewhere.Requests.last().Headers.contains("authorization"));
        }
        // Cleared so that the search for hop=1 in a later case cannot find a request of an earlier
        // one.
        Drives.Server.Requests.clear();
    }
}

TEST_P(EachService, ACredentialTheVaultKeptIsReportedAndStaysSignedIn)
{
    auto connector = SignedInConnector();
    Vault->RefuseRemoval = true;
    EXPECT_ANY_THROW(Await(connector->ClearCredentialsAsync()));
    // The sign-in state follows the vault: while the credential is still stored, the connector
    // must not claim to be signed out.
    EXPECT_TRUE(connector->IsLoggedIn());
    EXPECT_TRUE(Vault->Values.contains(connector->CredentialKey()));

    // The same call on the same connector now succeeds, so the failed attempt left nothing behind
    // that blocks a second one.
    Vault->RefuseRemoval = false;
    Await(connector->ClearCredentialsAsync());
    EXPECT_FALSE(connector->IsLoggedIn());
    EXPECT_FALSE(Vault->Values.contains(connector->CredentialKey()));
    EXPECT_THROW(Await(connector->GetFolderContent(QString(), QString())), SignedOutException);
}

TEST_F(CloudTest, GoogleDriveSignsInAgainAfterTheAssociationWasCleared)
{
    auto connector = std::make_shared<GoogleDriveConnector>();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // False means that the sign-in is not finished yet; the result comes with the broker's
        // redirect, awaited below.
        EXPECT_FALSE(Await(connector->Connect()));
        // Google normally hands out a refresh token only at the first consent. Asking for consent
        // each time is what gives the second round a lasting credential as well.
        EXPECT_EQ(Drives.LastAuthorizeQuery.value("prompt"), "consent");
        EXPECT_TRUE(Await(Broker->Pending(Broker->Redirect)));
        EXPECT_TRUE(connector->IsLoggedIn());
        Await(connector->ClearCredentialsAsync());
        EXPECT_FALSE(connector->IsLoggedIn());
    }
}

} // namespace
