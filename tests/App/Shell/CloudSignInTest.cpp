// The whole browser sign-in of a cloud drive: the connector opens the authorization page,
// the "browser" follows it to the service's redirect, a second start of the program hands
// the redirect to the running one, and the connector finishes the sign-in there.
#include "ShellFixture.h"
#include "Common/FolderPickerNavigationData.h"
#include "Common/SignInRedirects.h"
#include "Common/SignInRedirectsBroker.h"
#include "Common/SingleInstance.h"
#include "Model/Storage/ConnectorFactory.h"
#include "Model/CloudDoubles.h"
#include "Model/Storage/OneDrive/OneDriveConnector.h"
#include "Model/Storage/StorageStartup.h"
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

// Points the connectors at fake drives and replaces the credential vault with one in memory, so a
// sign-in can run to its end without a real account. The broker, the connector, the vault and the
// receiver are set through static calls and outlive a test, so TearDown resets them, even after a
// failed ASSERT.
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

// Connect starts the broker's launcher, which fetches the page address, reads the redirect from
// the answer and forwards it through a second SingleInstance. The running one raises
// ActivationReceived, and OnForwarded passes the redirect back to the waiting connector.
// Everything happens in one process, so the event loop has to keep turning for both ends.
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
        // The redirect leads to the program's own scheme, which the network manager cannot fetch.
        // With the manual policy the reply ends at the redirect and its Location header can be
        // read.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        // The caller owns the reply that get returns, and the unique_ptr frees it when the
        // coroutine ends.
        std::unique_ptr<QNetworkReply> reply(browser.get(request));
        co_await reply.get();
        const QString redirect = QString::fromUtf8(reply->rawHeader("Location"));
        // The instance and its arguments are locals of the coroutine, so they stay alive while the
        // forwarding is awaited.
        Common::SingleInstance second(name);
        const QStringList arguments{redirect};
        auto forward = second.ForwardToRunning(arguments, QStringLiteral("/"));
        co_return co_await std::move(forward);
    };
    Storage::SignInBroker::Set(std::make_shared<Common::SignInRedirectsBroker>(launcher));
    auto connector = std::make_shared<Storage::OneDriveConnector>();
    Storage::ConnectorFactory::SetConnector(Quillbeck::Vellix::Model::FolderType::OneDrive, connector);

    // False does not mean failure here: Connect returns before the sign-in is complete, and the
    // login state changes later, when the redirect has come back.
    EXPECT_FALSE(VellixTest::Await(connector->Connect()));
    ASSERT_EQ(opened.size(), 1);
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return connector->IsLoggedIn(); }));
    // The stored token must be one that the fake service knows, which shows that the code was
    // really exchanged and its result saved.
    EXPECT_TRUE(drives.RefreshTokens.contains(vault->Values.value(QStringLiteral("OneDriveRefreshToken"))));
    // The content page opens again for the drive, to pick the folder.
    ASSERT_TRUE(VellixTest::SpinUntil(
        [&] { return shell.Frame()->CurrentSourcePageType() == Common::PageNames::ManageContent; }));
    const auto data = shell.Frame()->CurrentParameter().value<Common::FolderPickerNavigationData>();
    EXPECT_EQ(data.FolderType, 1);
    // The receiver is used up by the successful sign-in, so a repeat of the same redirect would
    // find nobody waiting.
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
    // The redirect has to bring this same state back. It ties an answer to the attempt that asked
    // for it.
    attempt.State = QStringLiteral("s1");
    attempt.CodeVerifier = QStringLiteral("v");
    attempt.Expiry = QDateTime::currentDateTimeUtc().addSecs(60);
    Common::SignInRedirects::Register(attempt, receiver);
    // Three refusals: a state that differs, no state at all, and the right state with the code
    // given twice. None of them may use up the attempt, so it is still waiting afterwards and the
    // correct redirect succeeds.
    for (const char* uri : {"vellix.gdrive:/oauth2redirect?code=c&state=other", "vellix.gdrive:/oauth2redirect?code=c",
                            "vellix.gdrive:/oauth2redirect?code=c&code=d&state=s1"})
        EXPECT_FALSE(VellixTest::Await(Common::SignInRedirects::Deliver(QUrl(QString::fromLatin1(uri))))) << uri;
    EXPECT_TRUE(Common::SignInRedirects::IsWaiting(attempt.Scheme));
    const QUrl good(QStringLiteral("vellix.gdrive:/oauth2redirect?code=c&state=s1"));
    EXPECT_TRUE(VellixTest::Await(Common::SignInRedirects::Deliver(good)));
    EXPECT_FALSE(VellixTest::Await(Common::SignInRedirects::Deliver(good)));
    EXPECT_EQ(delivered, 1);

    // An attempt that ran out a second ago does not count as waiting even right after it was
    // registered, and the address that worked before is now refused. The receiver's count
    // therefore stays at 1.
    attempt.Expiry = QDateTime::currentDateTimeUtc().addSecs(-1);
    Common::SignInRedirects::Register(attempt, receiver);
    EXPECT_FALSE(Common::SignInRedirects::IsWaiting(attempt.Scheme));
    EXPECT_FALSE(VellixTest::Await(Common::SignInRedirects::Deliver(good)));
    EXPECT_EQ(delivered, 1);
}

} // namespace

namespace {

// A OneDrive connector that records the sign-ins it is asked to start.
class RecordingOneDrive : public VellixTest::FakeConnector
{
public:
    RecordingOneDrive() : FakeConnector(Quillbeck::Vellix::Model::FolderType::OneDrive) {}
    QCoro::Task<bool> Connect() override
    {
        // Counted before the possible throw, so a sign-in that fails to start is included: the
        // test below ends with two, one good start and one failed.
        ++Connects;
        if (Fail)
            throw std::runtime_error("the browser could not be started");
        co_return false;
    }
    int Connects = 0;
    bool Fail = false;
};

// The storage start-up that rewrote the OneDrive folders, as the model raises it.
class MigratingServices : public FakeServices
{
public:
    // Raises the request while the start-up is still running, before there is a main page to ask
    // over. The shell has to keep it until then.
    QCoro::Task<void> InitializeStorage() override
    {
        calls << QStringLiteral("InitializeStorage");
        Storage::StorageStartup::OneDriveSignInRequested().Raise();
        co_return;
    }
};

TEST(OneDriveMigration, TheShellAsksOnceTheMainPageShowsAndSignsInOnYes)
{
    auto drive = std::make_shared<RecordingOneDrive>();
    Storage::ConnectorFactory::SetConnector(Quillbeck::Vellix::Model::FolderType::OneDrive, drive);
    auto* dialogs = Common::DialogService::Instance();
    {
        // The application is built by hand with MigratingServices, inside a block of its own, so
        // that its destruction can be checked after the closing brace. The settings are set back
        // to their defaults first.
        Common::Strings::LoadTranslations();
        Model::Settings::Instance().SetFields(Model::Settings{});
        auto services = std::make_shared<MigratingServices>();
        App::App app(services);
        VellixTest::Await(app.OnLaunched({}));
        // Raised during the start-up: asked over the main page, not the start-up screen.
        ASSERT_TRUE(VellixTest::SpinUntil([&] { return dialogs->IsOpen(); }));
        EXPECT_TRUE(app.Code()->GetMainPage());
        EXPECT_EQ(dialogs->Title(), QStringLiteral("OneDrive migrates to Graph API"));
        EXPECT_TRUE(dialogs->Content().contains(QStringLiteral("Microsoft Graph")));
        EXPECT_EQ(drive->Connects, 0);
        // The answers are chosen by index: "0" agrees and starts the sign-in, "1" declines.
        dialogs->Choose(QStringLiteral("0"));
        ASSERT_TRUE(VellixTest::SpinUntil([&] { return drive->Connects == 1; }));
        EXPECT_FALSE(dialogs->IsOpen());

        // No: nothing starts.
        Storage::StorageStartup::OneDriveSignInRequested().Raise();
        ASSERT_TRUE(VellixTest::SpinUntil([&] { return dialogs->IsOpen(); }));
        dialogs->Choose(QStringLiteral("1"));
        // Nothing is expected to happen, so there is no event to wait for. The loop runs for a
        // fixed time in which an unwanted Connect would show.
        VellixTest::SpinUntil([] { return false; }, std::chrono::milliseconds(100));
        EXPECT_EQ(drive->Connects, 1);
        EXPECT_FALSE(dialogs->IsOpen());

        // A sign-in that cannot start says so, and nothing escapes.
        drive->Fail = true;
        Storage::StorageStartup::OneDriveSignInRequested().Raise();
        ASSERT_TRUE(VellixTest::SpinUntil([&] { return dialogs->IsOpen(); }));
        dialogs->Choose(QStringLiteral("0"));
        // Being open is not enough as a condition, because the question itself may still be
        // showing. The changed title tells the error dialog from it.
        ASSERT_TRUE(VellixTest::SpinUntil(
            [&] { return dialogs->IsOpen() && dialogs->Title() != QStringLiteral("OneDrive migrates to Graph API"); }));
        EXPECT_EQ(dialogs->Title(), Common::Strings::Get("ManageContent_RemoteFolderFailedConnectionTitle"));
        EXPECT_EQ(drive->Connects, 2);
        dialogs->Dismiss();
    }
    // Gone with the application: the event has no subscriber left.
    EXPECT_FALSE(Storage::StorageStartup::OneDriveSignInRequested().HasHandlers());
    // The connector was set for the whole process, so it is taken out again for later tests.
    Storage::ConnectorFactory::SetConnector(Quillbeck::Vellix::Model::FolderType::OneDrive, nullptr);
}

} // namespace
