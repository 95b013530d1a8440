/*
 * Drives the three cloud connectors against a fake server, a fake sign-in broker and a fake vault,
 * and checks what they send, store and report. Sign-in takes two calls: Connect() starts an
 * attempt at the broker, and the redirect that comes back is exchanged for tokens, the refresh
 * token going to the vault. Listings then use an access token that is renewed when refused, follow
 * the pages and wait out rate limits. Tests shape the server through Drives.Intercept, where
 * nullopt means the normal answer, and count its requests to prove that nothing was sent too
 * often.
 */
#include "CloudFixture.h"

#include "Framework/Utils/Exceptions.h"
#include "Model/Storage/Cloud/CloudEndpoints.h"
#include "Model/Storage/Cloud/CloudErrors.h"
#include "Model/Storage/Cloud/FormEncoding.h"
#include "Model/Storage/Cloud/OAuthSession.h"
#include "Model/Storage/ConnectorFactory.h"
#include "Platform/BuildSettings.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

using namespace VellixTest;
using namespace Quillbeck::Vellix::Model::Storage;
using Quillbeck::Vellix::Model::Book;
using Quillbeck::Vellix::Model::BookType;
using Quillbeck::Vellix::Model::FolderType;

namespace {

// ---------------------------------------------------------------- forms and redirects

TEST(FormEncodingTest, EveryValueIsEncodedAndReadBackWhole)
{
    // The value holds the characters a form gives a meaning to. A plus has to become %2B because a
    // form reader takes a bare plus for a space; the space itself is written as %20.
    const FormEncoding::Pairs pairs = {{"code", "M.a+b/c=d&e%f g"}, {"redirect_uri", "vellix.onedrive://auth"}};
    const QByteArray body = FormEncoding::Encode(pairs);
    EXPECT_EQ(body, "code=M.a%2Bb%2Fc%3Dd%26e%25f%20g&redirect_uri=vellix.onedrive%3A%2F%2Fauth");
    // The server reads it back as sent.
    HttpRequest request;
    request.Body = body;
    EXPECT_EQ(request.Form().value("code"), "M.a+b/c=d&e%f g");
}

TEST(FormEncodingTest, RedirectValuesRunFromTheFirstEquals)
{
    // A malformed query gives no values at all: a name that comes twice or has no equals sign
    // spoils the whole redirect. An empty query is well formed and just has no code. In "a%2Bb+c"
    // the bare plus must turn into a space before the percent signs are decoded, or the result
    // would be "a b c" instead of "a+b c".
    struct Case
    {
        const char* query;
        bool malformed;
        const char* code;
    } cases[] = {
        {"code=abc=def&state=s", false, "abc=def"},
        {"code=a%2Bb+c&state=s", false, "a+b c"},
        {"code=x&code=y", true, ""},
        {"code=x&lonely", true, ""},
        {"", false, ""},
    };
    for (const auto& c : cases) {
        const auto values = FormEncoding::Parse(QString::fromLatin1(c.query));
        EXPECT_EQ(!values.has_value(), c.malformed) << c.query;
        if (values) {
            EXPECT_EQ(values->value("code"), QString::fromLatin1(c.code)) << c.query;
        }
    }
}

TEST(ProofKeyTest, ChallengeOfTheRfc7636Example)
{
    EXPECT_EQ(OAuthSession::Challenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
              "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
    // 32 random bytes are 256 bits, and at 6 bits a character that takes 43 characters once the
    // padding is left off. The sign-in state has the same length.
    const QString random = OAuthSession::RandomBase64Url(32);
    EXPECT_EQ(random.size(), 43);
    EXPECT_TRUE(QRegularExpression("^[A-Za-z0-9_-]+$").match(random).hasMatch());
}

TEST(CloudEndpointsTest, PlainHttpOnlyToLoopback)
{
    EXPECT_TRUE(CloudEndpoints::IsAllowed(QUrl("https://graph.microsoft.com/v1.0/me")));
    EXPECT_TRUE(CloudEndpoints::IsAllowed(QUrl("http://127.0.0.1:8080/x")));
    EXPECT_TRUE(CloudEndpoints::IsAllowed(QUrl("http://[::1]:8080/x")));
    EXPECT_FALSE(CloudEndpoints::IsAllowed(QUrl("http://graph.microsoft.com/v1.0/me")));
    // A private network address is not loopback, so plain HTTP is refused there too, and loopback
    // does not excuse a scheme other than HTTP or HTTPS.
    EXPECT_FALSE(CloudEndpoints::IsAllowed(QUrl("http://10.0.0.1/x")));
    EXPECT_FALSE(CloudEndpoints::IsAllowed(QUrl("ftp://127.0.0.1/x")));
}

TEST(ConnectorFactoryTest, TheDrivesOwnSingletonsUnlessReplaced)
{
    // Holds only while no replacement is registered, so a test that calls SetConnector() must put
    // nullptr back when it ends.
    EXPECT_EQ(ConnectorFactory::GetConnector(FolderType::OneDrive), OneDriveConnector::Instance());
    EXPECT_EQ(ConnectorFactory::GetConnector(FolderType::Dropbox), DropboxConnector::Instance());
    Book book;
    book.FolderType = FolderType::GoogleDrive;
    EXPECT_EQ(ConnectorFactory::GetConnector(book), GoogleDriveConnector::Instance());
    // Local books have no connector; asking for one throws instead of returning null.
    EXPECT_THROW(ConnectorFactory::GetConnector(FolderType::Local), UnsupportedFolderTypeException);
}

// ---------------------------------------------------------------- sign-in

INSTANTIATE_TEST_SUITE_P(Cloud, EachService, ::testing::Values(Service::OneDrive, Service::Dropbox, Service::GoogleDrive),
                         [](const ::testing::TestParamInfo<Service>& param) { return std::string(Name(param.param)); });

TEST_P(EachService, SignInRoundTripStoresTheRefreshToken)
{
    auto connector = Make(GetParam());
    // False means "not signed in yet": the call hands the user over to the browser and returns,
    // and the sign-in is finished by the redirect.
    EXPECT_FALSE(Await(connector->Connect()));
    ASSERT_EQ(Broker->Attempts.size(), 1);
    const SignInAttempt attempt = Broker->Attempts.first();
    EXPECT_EQ(attempt.Scheme, connector->GetVellixSchemePrefix());
    EXPECT_EQ(attempt.State.size(), 43);
    EXPECT_EQ(Drives.LastAuthorizeQuery.value("state"), attempt.State);
    // The authorize request carries just the hash of the verifier. The verifier stays in the
    // attempt until the code is exchanged, which is how the server knows that both requests come
    // from the same app.
    EXPECT_EQ(Drives.LastAuthorizeQuery.value("code_challenge"), OAuthSession::Challenge(attempt.CodeVerifier));
    EXPECT_EQ(Drives.LastAuthorizeQuery.value("code_challenge_method"), "S256");
    EXPECT_EQ(Drives.LastAuthorizeQuery.value("response_type"), "code");
    ASSERT_EQ(Broker->Redirect.scheme(), connector->GetVellixSchemePrefix());

    // Calling Pending with the redirect plays the part of the browser returning to the app.
    EXPECT_TRUE(Await(Broker->Pending(Broker->Redirect)));
    EXPECT_TRUE(connector->IsLoggedIn());
    // The odd characters of the code reached the token endpoint unchanged.
    EXPECT_EQ(Drives.LastTokenForm.value("code"), Drives.NextCode);
    EXPECT_EQ(Drives.LastTokenForm.value("code_verifier"), attempt.CodeVerifier);
    // The vault must hold a refresh token the server has issued, stored under this connector's own
    // key.
    const QString stored = Vault->Values.value(connector->CredentialKey());
    EXPECT_TRUE(Drives.RefreshTokens.contains(stored));
    // Signed in: no new browser sign-in, and the stored token lists the root.
    EXPECT_TRUE(Await(connector->Connect()));
    EXPECT_EQ(Broker->Attempts.size(), 1);
    Drives.AddFile(Drives.Root(), "a.cbz");
    EXPECT_EQ(Await(connector->GetFolderContent(QString(), QString())).Entries.size(), 1);
}

TEST_P(EachService, RedirectsOfNoPendingSignInAreRefused)
{
    auto connector = Make(GetParam());
    // No attempt has been started yet, so even a redirect with the right scheme is turned down.
    EXPECT_FALSE(Await(connector->Connect(QUrl(connector->GetVellixSchemePrefix() + "://auth?code=x&state=y"))));
    Await(connector->Connect());
    const QUrl good = Broker->Redirect;
    QUrl forged = good;
    const QString state = Broker->Attempts.first().State;
    // Changes just the last of the 43 characters: an A becomes B and anything else becomes A, so
    // the forged state has the right length but can never equal the real one.
    forged.setQuery("code=stolen&state=" + state.left(42) + (state.endsWith('A') ? "B" : "A"));
    QUrl failed = good;
    // The state is right here, but the service reports an error in place of a code.
    failed.setQuery("error=access_denied&state=" + Broker->Attempts.first().State);
    QUrl doubled = good;
    // Two codes make the query malformed, although its state and first code are the good ones.
    doubled.setQuery(good.query() + "&code=again");
    for (const QUrl& url : {forged, failed, doubled})
        EXPECT_FALSE(Await(connector->Connect(url))) << url.toString().toStdString();
    EXPECT_FALSE(connector->IsLoggedIn());
    // The three services have different token addresses, so all are added up. Zero shows that the
    // redirects were turned down before any code was sent.
    EXPECT_EQ(Drives.CountRequests("/oauth2/token") + Drives.CountRequests("/oauth2/v4/token")
                  + Drives.CountRequests("/common/oauth2/v2.0/token"),
              0);
    // The right one still completes, once.
    EXPECT_TRUE(Await(connector->Connect(good)));
    // A completed attempt is used up, so a redirect delivered twice cannot sign in a second time.
    EXPECT_FALSE(Await(connector->Connect(good)));
}

TEST_P(EachService, AFailedCodeExchangeIsReportedAndStoresNothing)
{
    auto connector = Make(GetParam());
    Await(connector->Connect());
    Drives.RefuseCodeExchange = true;
    // A redirect that does not belong to the attempt gives false, while an exchange the server
    // refuses throws, so the user can be told.
    EXPECT_THROW(Await(connector->Connect(Broker->Redirect)), CloudRequestException);
    EXPECT_FALSE(connector->IsLoggedIn());
    EXPECT_TRUE(Vault->Values.isEmpty());

    // An exchange that succeeds while the vault cannot keep the token is no sign-in either.
    Drives.RefuseCodeExchange = false;
    // Starts a new attempt, as the redirect has to carry the state of a pending one.
    Await(connector->Connect());
    // The vault fails after the server has issued the tokens. Without a stored refresh token the
    // sign-in would not last, so the connector must not report itself as logged in.
    Vault->Unavailable = true;
    EXPECT_THROW(Await(connector->Connect(Broker->Redirect)), CloudRequestException);
    EXPECT_FALSE(connector->IsLoggedIn());
}

TEST_P(EachService, CancellingEndsAListingThatWaitsOutRateLimiting)
{
    auto connector = SignedInConnector();
    // Gets the access token while the server still answers. The handler below refuses token
    // requests as well, so without this the next call would never reach a listing.
    Await(connector->GetFolderContent(QString(), QString()));
    Drives.Intercept = [](const HttpRequest&) -> std::optional<HttpResponse> {
        HttpResponse answer = HttpResponse::Json(R"({"error":"slow down"})", 429);
        answer.Headers.append(qMakePair(QByteArray("Retry-After"), QByteArray("30")));
        return answer;
    };
    auto listing = connector->GetFolderContent(QString(), QString());
    // The first listing is the one above, the second the one just refused with 429. Once both are
    // counted the connector has been told to wait 30 seconds, and cancelling must end that wait
    // early.
    ASSERT_TRUE(SpinUntil([&] { return Listings() >= 2; }));
    connector->CancelListings();
    EXPECT_THROW(Await(std::move(listing)), Quillbeck::Framework::Utils::OperationCanceledException);
}

TEST_P(EachService, ClearCredentialsSignsOutAtOnce)
{
    auto connector = SignedInConnector();
    // A listing makes the connector fetch an access token, so there is one to be dropped.
    Await(connector->GetFolderContent(QString(), QString()));
    ASSERT_TRUE(connector->HasAccessToken());
    const int before = static_cast<int>(Drives.Server.Requests.size());
    connector->ClearCredentials();
    EXPECT_FALSE(connector->IsLoggedIn());
    EXPECT_FALSE(connector->HasAccessToken());
    EXPECT_THROW(Await(connector->GetFolderContent(QString(), QString())), SignedOutException);
    // The same count as before shows that the listing failed inside the connector, with no request
    // sent.
    EXPECT_EQ(Drives.Server.Requests.size(), before);
    // The connector forgets its tokens at once, but the vault entry goes a little later, so the
    // test has to wait for it.
    EXPECT_TRUE(SpinUntil([&] { return !Vault->Values.contains(connector->CredentialKey()); }));
}

// ---------------------------------------------------------------- listings

TEST_P(EachService, ListingFollowsEveryPageInOrder)
{
    // 450 files in pages of 200 give 200, 200 and 50, hence three listings.
    Drives.PageSize = 200;
    const int folder = Drives.AddFolder(Drives.Root(), "Comics");
    // The number is padded to three digits, so the names sort in the order of creation and the
    // first and last entry show that the pages were joined in order.
    for (int i = 0; i < 450; ++i)
        Drives.AddFile(folder, QStringLiteral("Volume %1.cbz").arg(i, 3, 10, QLatin1Char('0')));
    auto connector = SignedInConnector();
    const RemoteFolderData data = Await(connector->GetFolderContent(IdOf(GetParam(), Drives, folder), "Comics"));
    ASSERT_EQ(data.Entries.size(), 450);
    EXPECT_EQ(data.Entries.first().Name, "Volume 000.cbz");
    EXPECT_EQ(data.Entries.last().Name, "Volume 449.cbz");
    EXPECT_EQ(data.CurrentFolderName, "Comics");
    EXPECT_EQ(Listings(), 3);
}

TEST_P(EachService, TheRootIsTitledAfterTheService)
{
    auto connector = SignedInConnector();
    const RemoteFolderData data = Await(connector->GetFolderContent(QString(), QString()));
    // Neither an id nor a name was passed, so the title comes from the connector itself.
    EXPECT_EQ(data.CurrentFolderName, connector->ServiceName());
    EXPECT_EQ(data.ParentPath, QString());
}

TEST_P(EachService, AnExpiredAccessTokenIsRenewedOnce)
{
    Drives.AddFile(Drives.Root(), "a.cbz");
    auto connector = SignedInConnector();
    Await(connector->GetFolderContent(QString(), QString()));
    Drives.AccessTokens.clear(); // every issued token expires
    Drives.Server.Requests.clear();
    EXPECT_EQ(Await(connector->GetFolderContent(QString(), QString())).Entries.size(), 1);
    // One renewal and two listings: the refused request and its repeat with the new token.
    EXPECT_EQ(TokenRequests(), 1);
    EXPECT_EQ(Listings(), 2);

    // Refused again after the renewal: the failure is reported, with no loop.
    Drives.Server.Requests.clear();
    Drives.Intercept = [](const HttpRequest& r) -> std::optional<HttpResponse> {
        // Token requests go through, so the renewal works and it is the repeated listing that is
        // refused again.
        if (r.Path().endsWith("token"))
            return std::nullopt;
        return HttpResponse::Json(R"({"error":"denied"})", 401);
    };
    EXPECT_THROW(Await(connector->GetFolderContent(QString(), QString())), CloudRequestException);
    EXPECT_EQ(TokenRequests(), 1);
    EXPECT_EQ(Listings(), 2);
    // The server accepted the refresh token, so the credentials are good and a denied listing must
    // not sign the user out.
    EXPECT_TRUE(connector->IsLoggedIn());
}

TEST_P(EachService, RequestsRefusedTogetherShareOneRenewal)
{
    const int folder = Drives.AddFolder(Drives.Root(), "Comics");
    Drives.AddFile(folder, "a.cbz");
    auto connector = SignedInConnector();
    Await(connector->GetFolderContent(QString(), QString()));
    Drives.AccessTokens.clear();
    Drives.Server.Requests.clear();
    // Both are started before either is awaited, so both go out with the expired token. The one
    // refused second has to use the renewal of the first instead of asking for its own.
    auto first = connector->GetFolderContent(QString(), QString());
    auto second = connector->GetFolderContent(IdOf(GetParam(), Drives, folder), "Comics");
    EXPECT_EQ(Await(std::move(first)).Entries.size(), 1);
    EXPECT_EQ(Await(std::move(second)).Entries.size(), 1);
    EXPECT_EQ(TokenRequests(), 1);
}

TEST_P(EachService, ARefusedRefreshTokenSignsOutWithoutABrowser)
{
    auto connector = SignedInConnector();
    int signedOut = 0;
    connector->SignedOut.Add([&](IConnector*) { ++signedOut; });
    // The new connector has not listed anything, so it needs an access token first and meets the
    // refusal there.
    Drives.RefreshTokens.clear();
    EXPECT_THROW(Await(connector->GetFolderContent(QString(), QString())), SignedOutException);
    EXPECT_FALSE(connector->IsLoggedIn());
    EXPECT_EQ(signedOut, 1);
    // A listing may run in the background, so it ends in an exception and the SignedOut event and
    // leaves it to the caller to start a new sign-in.
    EXPECT_TRUE(Broker->Attempts.isEmpty());
    EXPECT_TRUE(SpinUntil([&] { return !Vault->Values.contains(connector->CredentialKey()); }));
}

TEST_P(EachService, RateLimitingIsWaitedOut)
{
    Drives.AddFile(Drives.Root(), "a.cbz");
    auto connector = SignedInConnector();
    int limited = 0;
    Drives.Intercept = [&](const HttpRequest& r) -> std::optional<HttpResponse> {
        // Token requests are let through uncounted, so the two refusals both hit the listing.
        // "Retry-After: 0" keeps the test from waiting.
        if (r.Path().endsWith("token") || limited >= 2)
            return std::nullopt;
        ++limited;
        HttpResponse answer = HttpResponse::Json(R"({"error":"too many"})", 429);
        answer.Headers.append(qMakePair(QByteArray("Retry-After"), QByteArray("0")));
        return answer;
    };
    EXPECT_EQ(Await(connector->GetFolderContent(QString(), QString())).Entries.size(), 1);
    EXPECT_EQ(limited, 2);
    // Two refused requests and the one that got through.
    EXPECT_EQ(Listings(), 3);
}

TEST_P(EachService, BrokenAnswersFailTheListing)
{
    const int folder = Drives.AddFolder(Drives.Root(), "Comics");
    for (int i = 0; i < 5; ++i)
        Drives.AddFile(folder, QStringLiteral("%1.cbz").arg(i));
    Drives.PageSize = 2;
    auto connector = SignedInConnector();
    const QString id = IdOf(GetParam(), Drives, folder);
    // A success status is not enough: text that is not JSON and an object without the expected
    // list fail just like a 500.
    struct Case
    {
        int status;
        QByteArray body;
    } cases[] = {{500, R"({"error":"boom"})"}, {200, "{not json"}, {200, R"({"unexpected":[]})"}, {503, "{}"}};
    for (const auto& c : cases) {
        int listed = 0;
        // The second page fails: the listing is not taken for a shorter folder.
        Drives.Intercept = [&](const HttpRequest& r) -> std::optional<HttpResponse> {
            // The token check comes first, so token requests do not add to the count. From the
            // second listing on the answer stays broken, so a retry after the 503 fails too.
            if (r.Path().endsWith("token") || ++listed < 2)
                return std::nullopt;
            return HttpResponse::Json(c.body, c.status);
        };
        EXPECT_THROW(Await(connector->GetFolderContent(id, "Comics")), CloudRequestException) << c.status << c.body.constData();
    }
}

TEST_P(EachService, SizesOfFourGigabytesAndMore)
{
    // 4 GiB + 5 is 4294967301 bytes, which would come out as 5 if it passed through 32 bits
    // anywhere.
    const int file = Drives.AddFile(Drives.Root(), "Huge.cbz", 4LL * 1024 * 1024 * 1024 + 5);
    auto connector = SignedInConnector();
    auto book = Book::CreateFromFile("Huge.cbz");
    book->FullPath = IdOf(GetParam(), Drives, file);
    book->FolderType = connector->GetFolderType();
    EXPECT_EQ(Await(connector->GetSyncSize(book)), 4LL * 1024 * 1024 * 1024 + 5);
    book->FolderType = FolderType::Local;
    // A connector refuses a book of another folder type instead of looking up its path on the
    // wrong service.
    EXPECT_THROW(Await(connector->GetSyncSize(book)), std::runtime_error);
}

// ---------------------------------------------------------------- per service

TEST_F(CloudTest, DropboxSendsItsMembersInOrderAndFollowsTheCursor)
{
    // The bodies are compared as text, so the order of the members counts. A QJsonObject would
    // sort them and put "include_media_info" ahead of "path". Quotes in a path have to be escaped.
    EXPECT_EQ(DropboxConnector::ListFolderBody("/Comics \"1\""),
              R"({"path":"/Comics \"1\"","recursive":false,"include_media_info":false})");
    EXPECT_EQ(DropboxConnector::MetadataBody(""), R"({"path":"","include_media_info":false})");
    const int comics = Drives.AddFolder(Drives.Root(), "Comics");
    const int marvel = Drives.AddFolder(comics, "Marvel");
    Drives.AddFolder(marvel, "Sub");
    Drives.AddFile(marvel, "Volume 1.cbz");
    Drives.PageSize = 1;
    auto connector = SignedIn<DropboxConnector>();
    const RemoteFolderData data = Await(connector->GetFolderContent("/Comics/Marvel", "Marvel"));
    ASSERT_EQ(data.Entries.size(), 2);
    // The parent is the path without its last part: "/Comics/Marvel" gives "/Comics", and
    // "/Comics" gives the empty path, which is the root.
    EXPECT_EQ(data.ParentPath, "/Comics");
    EXPECT_TRUE(data.Entries[0].IsFolder);
    // The folder entry comes without a date, so its time must stay invalid and not turn into some
    // default.
    EXPECT_FALSE(data.Entries[0].Modified.isValid());
    EXPECT_EQ(data.Entries[1].Name, "Volume 1.cbz");
    EXPECT_EQ(data.Entries[1].Path, "/Comics/Marvel/Volume 1.cbz");
    EXPECT_TRUE(data.Entries[1].Modified.isValid());
    // Two entries at one a page: the first list_folder brings one, a single continue brings the
    // other.
    EXPECT_EQ(Drives.CountRequests("/2/files/list_folder/continue"), 1);
    EXPECT_EQ(Await(connector->GetFolderContent("/Comics", QString())).ParentPath, "");
    EXPECT_EQ(Drives.LastAuthorizeQuery.value("token_access_type"), QString()); // no sign-in ran
}

TEST_F(CloudTest, GoogleDriveEscapesTheIdInItsQuery)
{
    // Both the quote and the backslash get a backslash in front: a'b\c becomes a\'b\\c. An empty
    // id stands for the root folder.
    EXPECT_EQ(GoogleDriveConnector::ChildrenQuery("a'b\\c"), R"('a\'b\\c' in parents and trashed=false)");
    EXPECT_EQ(GoogleDriveConnector::ChildrenQuery(""), "'root' in parents and trashed=false");
    // Unescaped, the quote in this id would end the string early and the rest would be read as a
    // second condition. The file outside the folder is there to show up if that happens.
    const int odd = Drives.AddFolder(Drives.Root(), "Odd", "x' or name contains 'y");
    Drives.AddFile(odd, "inside.cbz");
    Drives.AddFile(Drives.Root(), "outside.cbz");
    auto connector = SignedIn<GoogleDriveConnector>();
    const RemoteFolderData data = Await(connector->GetFolderContent("x' or name contains 'y", "Odd"));
    ASSERT_EQ(data.Entries.size(), 1);
    EXPECT_EQ(data.Entries[0].Name, "inside.cbz");
}

TEST_F(CloudTest, OneDriveMapsSharedItemsToTheirDrive)
{
    const QJsonObject remote = QJsonDocument::fromJson(R"({"id":"local","name":"Shared comics",
        "remoteItem":{"id":"R1","folder":{},"parentReference":{"driveId":"D9"}}})").object();
    // A shared item is addressed by the drive and id inside "remoteItem". The outer id "local"
    // belongs to the entry in the user's own drive and must not be used.
    const RemoteItemData shared = OneDriveConnector::GetRemoteItemData(remote);
    EXPECT_TRUE(shared.IsFolder);
    EXPECT_EQ(shared.Path, "D9/R1");
    const QJsonObject own = QJsonDocument::fromJson(R"({"id":"I2","name":"x.cbz","shared":{},
        "parentReference":{"driveId":"D1"},"lastModifiedDateTime":"not a date"})").object();
    // "shared" without a "remoteItem" is the user's own item and keeps its own drive and id. A
    // date that cannot be read leaves the time invalid but does not reject the item.
    const RemoteItemData mine = OneDriveConnector::GetRemoteItemData(own);
    EXPECT_EQ(mine.Path, "D1/I2");
    EXPECT_FALSE(mine.Modified.isValid());
    EXPECT_EQ(OneDriveConnector::ItemPath("D9/R1"), "/v1.0/drives/D9/items/R1");
    EXPECT_EQ(OneDriveConnector::ItemPath(""), "/v1.0/me/drive/items/root");
}

TEST_F(CloudTest, OneDriveKeepsItsTokenOnGraph)
{
    auto connector = SignedIn<OneDriveConnector>();
    Drives.Intercept = [](const HttpRequest& r) -> std::optional<HttpResponse> {
        if (!r.Path().endsWith("/children"))
            return std::nullopt;
        // The next page's address comes from the answer itself. One that leads to another host
        // must fail the listing, because following it would send the access token there.
        return HttpResponse::Json(R"({"value":[],"@odata.nextLink":"http://127.0.0.2:1/steal"})");
    };
    EXPECT_THROW(Await(connector->GetFolderContent(QString(), QString())), CloudRequestException);
}

TEST_F(CloudTest, SigningInWithoutABrokerFailsPlainly)
{
    Quillbeck::Vellix::Model::Storage::SignInBroker::Set(nullptr);
    auto connector = std::make_shared<OneDriveConnector>();
    // False would look like a sign-in that is under way, so a missing broker throws.
    EXPECT_THROW(Await(connector->Connect()), Quillbeck::Framework::Utils::InvalidOperationException);
}

} // namespace

namespace {

TEST_F(CloudTest, TheDropboxRedirectAuthorityMayBeTheWholeAddress)
{
    // The setting is in place before the connector is built. A value that already has a scheme is
    // sent as it is, with no second scheme put in front.
    qputenv("VELLIX_DROPBOX_REDIRECT_AUTHORITY", "vellix-dropbox://auth");
    auto connector = std::make_shared<DropboxConnector>();
    EXPECT_FALSE(Await(connector->Connect()));
    EXPECT_EQ(Drives.LastAuthorizeQuery.value("redirect_uri"), "vellix-dropbox://auth");
    // Asks Dropbox for a refresh token; without it there would be nothing lasting to put in the
    // vault.
    EXPECT_EQ(Drives.LastAuthorizeQuery.value("token_access_type"), "offline");
}

TEST_F(CloudTest, ABuildWithoutClientIdRefusesToSignIn)
{
    qputenv("VELLIX_GDRIVE_CLIENT_ID", "");
    qunsetenv("VELLIX_GDRIVE_CLIENT_ID");
    // The compiled-in default of a test build is empty as well.
    auto connector = std::make_shared<GoogleDriveConnector>();
    // A build with an id of its own has nothing to refuse, so the test is skipped instead of
    // failing.
    if (!Quillbeck::Vellix::Platform::BuildSettings::Value("GDRIVE_CLIENT_ID").isEmpty())
        GTEST_SKIP() << "this build carries a client id";
    EXPECT_THROW(Await(connector->Connect()), Quillbeck::Framework::Utils::InvalidOperationException);
    // The missing id is noticed before the broker is asked, so no browser opens.
    EXPECT_TRUE(Broker->Attempts.isEmpty());
}

} // namespace
