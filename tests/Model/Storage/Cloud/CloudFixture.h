/*
 * Lets cloud storage tests sign in and list folders without a real service or browser. CloudTest
 * installs its doubles in process-wide slots before each test and clears them afterwards, so
 * connectors have to be created inside the test. A test either starts signed in, from a refresh
 * token placed in the vault, or goes through FollowingBroker, which records the redirect and
 * leaves it to the test to deliver. EachService runs the same test body for each connector given
 * as a parameter.
 */
#pragma once
// Connectors built against the fake drives, a vault double and a launcher double that
// follows the authorization address like a browser and keeps the redirect it was sent to.
#include "common/FakeDrives.h"

#include "Model/Storage/Cloud/CloudConnector.h"
#include "Model/Storage/Cloud/SignInBroker.h"
#include "Model/Storage/Dropbox/DropboxConnector.h"
#include "Model/Storage/GoogleDrive/GoogleDriveConnector.h"
#include "Model/Storage/OneDrive/OneDriveConnector.h"
#include "Platform/MemoryCredentialVault.h"
#include "Platform/SecurityManager.h"
#include "common/TestSupport.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <qcoro/qcoronetworkreply.h>

#include <gtest/gtest.h>

namespace VellixTest {

namespace Storage = Quillbeck::Vellix::Model::Storage;

class FollowingBroker : public Storage::ISignInBroker
{
public:
    // Keeps the receiver without calling it, so the test decides when, and with which address, the
    // sign-in goes on. The arguments are taken by value because they must outlive the suspension
    // at co_await.
    QCoro::Task<void> Begin(Storage::SignInAttempt attempt, QUrl authorizationUrl, Receiver receiver) override
    {
        Attempts.append(attempt);
        AuthorizationUrls.append(authorizationUrl);
        Pending = std::move(receiver);
        QNetworkRequest request(authorizationUrl);
        // Following the redirect would make the network manager request the application's callback
        // address; here the address itself is the result.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        std::unique_ptr<QNetworkReply> reply(_network.get(request));
        co_await reply.get();
        // A reply without a Location header leaves Redirect empty.
        Redirect = QUrl(QString::fromUtf8(reply->rawHeader("Location")));
    }
    void End(const QString& scheme) override { Ended << scheme; }

    QList<Storage::SignInAttempt> Attempts;
    QList<QUrl> AuthorizationUrls;
    QUrl Redirect;
    Receiver Pending;
    QStringList Ended;

private:
    QNetworkAccessManager _network;
};

class CloudTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Drives.UseForConnectors();
        Quillbeck::Vellix::Platform::SecurityManager::SetVault(Vault);
        Storage::SignInBroker::Set(Broker);
    }
    void TearDown() override
    {
        // The slots outlive the fixture; clearing them keeps this test's doubles from leaking into
        // the next one.
        Storage::SignInBroker::Set(nullptr);
        Quillbeck::Vellix::Platform::SecurityManager::SetVault(nullptr);
    }

    // A connector of the type whose stored credential the service accepts.
    template <typename C>
    std::shared_ptr<C> SignedIn()
    {
        auto connector = std::make_shared<C>();
        // The token has to be in the vault before LoadCredentials looks for it, under the key the
        // connector itself uses, and must come from the same fake drives that will later be asked
        // to accept it.
        Vault->Values.insert(connector->CredentialKey(), Drives.IssueRefreshToken());
        Await(connector->LoadCredentials());
        return connector;
    }

    // The framework builds a new fixture for each test, so requests, stored tokens and sign-in
    // attempts start empty.
    FakeDrives Drives;
    std::shared_ptr<Quillbeck::Vellix::Platform::MemoryCredentialVault> Vault =
        std::make_shared<Quillbeck::Vellix::Platform::MemoryCredentialVault>();
    std::shared_ptr<FollowingBroker> Broker = std::make_shared<FollowingBroker>();
};

// The three connectors, for tests that hold for each.
enum class Service { OneDrive, Dropbox, GoogleDrive };

// Google Drive is the default branch, so a new enumerator needs its own case here, in Name and
// perhaps in IdOf.
inline std::shared_ptr<Storage::CloudConnector> Make(Service service)
{
    switch (service) {
    case Service::OneDrive:
        return std::make_shared<Storage::OneDriveConnector>();
    case Service::Dropbox:
        return std::make_shared<Storage::DropboxConnector>();
    default:
        return std::make_shared<Storage::GoogleDriveConnector>();
    }
}

inline const char* Name(Service service)
{
    switch (service) {
    case Service::OneDrive:
        return "OneDrive";
    case Service::Dropbox:
        return "Dropbox";
    default:
        return "GoogleDrive";
    }
}

// The identifier of a fake node as the service names it.
inline QString IdOf(Service service, const FakeDrives& drives, int node)
{
    // The root is an empty identifier for all three services; below it Dropbox uses the path and
    // the others the node's id.
    if (node == drives.Root())
        return QString();
    return service == Service::Dropbox ? drives.PathOf(node) : drives.Node(node).Id;
}

class EachService : public CloudTest, public ::testing::WithParamInterface<Service>
{
protected:
    // Does what SignedIn does, but picks the connector type at run time from the test parameter.
    std::shared_ptr<Storage::CloudConnector> SignedInConnector()
    {
        auto connector = Make(GetParam());
        Vault->Values.insert(connector->CredentialKey(), Drives.IssueRefreshToken());
        Await(connector->LoadCredentials());
        return connector;
    }
    // The requests that listed folders (not the token endpoint).
    int Listings() const
    {
        // Sums the API paths of the three services, so a test needn't know which one it runs
        // against; those not in use add nothing.
        return Drives.CountRequests(QStringLiteral("/v1.0/")) + Drives.CountRequests(QStringLiteral("/2/files/"))
            + Drives.CountRequests(QStringLiteral("/drive/v3/"));
    }
    int TokenRequests() const
    {
        return Drives.CountRequests(QStringLiteral("/common/oauth2/v2.0/token"))
            + Drives.CountRequests(QStringLiteral("/oauth2/token")) + Drives.CountRequests(QStringLiteral("/oauth2/v4/token"));
    }
};

} // namespace VellixTest
