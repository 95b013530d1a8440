// The whole browser sign-in of a cloud drive: the connector opens the authorization page,
// the "browser" follows it to the service's redirect, a second start of the program hands
// the redirect to the running one, and the connector finishes the sign-in there.
#include "ShellFixture.h"
#include "Common/FolderPickerNavigationData.h"
#include "Common/SignInRedirects.h"
#include "Common/SignInRedirectsBroker.h"
#include "Common/SingleInstance.h"
#include "Model/Storage/ConnectorFactory.h"
#include "Model/Storage/OneDrive/OneDriveConnector.h"
#include "Platform/MemoryCredentialVault.h"
#include "Platform/SecurityManager.h"
#include "common/FakeDrives.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <qcoro/qcoronetworkreply.h>

using namespace ShellTest;
namespace Storage = Quillbeck::Vellix::Model::Storage;

namespace {

class CloudSignIn : public ::testing::Test
{
protected:
    void SetUp() override
    {
        drives.UseForConnectors();
        Quillbeck::Vellix::Platform::SecurityManager::SetVault(vault);
    }
    void TearDown() override
    {
        Storage::SignInBroker::Set(nullptr);
        Storage::ConnectorFactory::SetConnector(Quillbeck::Vellix::Model::FolderType::OneDrive, nullptr);
        Quillbeck::Vellix::Platform::SecurityManager::SetVault(nullptr);
        Common::SignInRedirects::Unregister(QStringLiteral("vellix.onedrive"));
    }

    VellixTest::FakeDrives drives;
    std::shared_ptr<Quillbeck::Vellix::Platform::MemoryCredentialVault> vault =
        std::make_shared<Quillbeck::Vellix::Platform::MemoryCredentialVault>();
};

TEST_F(CloudSignIn, TheRedirectComesBackThroughASecondStart)
{
    Shell shell(false);
    shell.Launch();
    // A folder of the user's own to meet in, as the runtime folder is.
    const QString name = VellixTest::DataRoot() + QStringLiteral("/signin");
    QDir().mkpath(name);
    QFile::setPermissions(name, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    Common::SingleInstance running(name);
    ASSERT_TRUE(running.Listen());
    QObject::connect(&running, &Common::SingleInstance::ActivationReceived, shell.app.get(), &App::App::OnForwarded);

    // The browser double: follows the address to the service's redirect, which the desktop
    // hands to a second start of the program.
    QNetworkAccessManager browser;
    QList<QUrl> opened;
    auto launcher = [&](QUrl url) -> QCoro::Task<bool> {
        opened << url;
        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        std::unique_ptr<QNetworkReply> reply(browser.get(request));
        co_await reply.get();
        const QString redirect = QString::fromUtf8(reply->rawHeader("Location"));
        Common::SingleInstance second(name);
        const QStringList arguments{redirect};
        auto forward = second.ForwardToRunning(arguments, QStringLiteral("/"));
        co_return co_await std::move(forward);
    };
    Storage::SignInBroker::Set(std::make_shared<Common::SignInRedirectsBroker>(launcher));
    auto connector = std::make_shared<Storage::OneDriveConnector>();
    Storage::ConnectorFactory::SetConnector(Quillbeck::Vellix::Model::FolderType::OneDrive, connector);

    EXPECT_FALSE(VellixTest::Await(connector->Connect()));
    ASSERT_EQ(opened.size(), 1);
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return connector->IsLoggedIn(); }));
    EXPECT_TRUE(drives.RefreshTokens.contains(vault->Values.value(QStringLiteral("OneDriveRefreshToken"))));
    // The content page opens again for the drive, to pick the folder.
    ASSERT_TRUE(VellixTest::SpinUntil(
        [&] { return shell.Frame()->CurrentSourcePageType() == Common::PageNames::ManageContent; }));
    const auto data = shell.Frame()->CurrentParameter().value<Common::FolderPickerNavigationData>();
    EXPECT_EQ(data.FolderType, 1);
    EXPECT_FALSE(Common::SignInRedirects::IsWaiting(QStringLiteral("vellix.onedrive")));
}

TEST(SignInRecords, ARedirectIsDeliveredOnlyForItsPendingAttemptAndOnce)
{
    int delivered = 0;
    auto receiver = [&](QUrl) -> QCoro::Task<bool> {
        ++delivered;
        co_return true;
    };
    Storage::SignInAttempt attempt;
    attempt.Scheme = QStringLiteral("vellix.gdrive");
    attempt.State = QStringLiteral("s1");
    attempt.CodeVerifier = QStringLiteral("v");
    attempt.Expiry = QDateTime::currentDateTimeUtc().addSecs(60);
    Common::SignInRedirects::Register(attempt, receiver);
    for (const char* uri : {"vellix.gdrive:/oauth2redirect?code=c&state=other", "vellix.gdrive:/oauth2redirect?code=c",
                            "vellix.gdrive:/oauth2redirect?code=c&code=d&state=s1"})
        EXPECT_FALSE(VellixTest::Await(Common::SignInRedirects::Deliver(QUrl(QString::fromLatin1(uri))))) << uri;
    EXPECT_TRUE(Common::SignInRedirects::IsWaiting(attempt.Scheme));
    const QUrl good(QStringLiteral("vellix.gdrive:/oauth2redirect?code=c&state=s1"));
    EXPECT_TRUE(VellixTest::Await(Common::SignInRedirects::Deliver(good)));
    EXPECT_FALSE(VellixTest::Await(Common::SignInRedirects::Deliver(good)));
    EXPECT_EQ(delivered, 1);

    attempt.Expiry = QDateTime::currentDateTimeUtc().addSecs(-1);
    Common::SignInRedirects::Register(attempt, receiver);
    EXPECT_FALSE(Common::SignInRedirects::IsWaiting(attempt.Scheme));
    EXPECT_FALSE(VellixTest::Await(Common::SignInRedirects::Deliver(good)));
    EXPECT_EQ(delivered, 1);
}

} // namespace
