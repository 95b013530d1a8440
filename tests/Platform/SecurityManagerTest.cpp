/*
 * Checks the credential calls against an in-memory vault: a second save replaces the first, and a
 * missing entry or an unreachable vault reads as nothing and raises no error. The vault sits in a
 * static slot of SecurityManager, so the fixture installs a new one before each test and takes it
 * out afterwards.
 */
#include "Platform/MemoryCredentialVault.h"
#include "Platform/SecurityManager.h"
#include "common/TestSupport.h"

#include <gtest/gtest.h>

using namespace Quillbeck::Vellix::Platform;

namespace {

class SecurityManagerTest : public ::testing::Test
{
protected:
    void SetUp() override { SecurityManager::SetVault(vault); }
    void TearDown() override { SecurityManager::SetVault(nullptr); }
    std::shared_ptr<MemoryCredentialVault> vault = std::make_shared<MemoryCredentialVault>();
};

} // namespace

TEST_F(SecurityManagerTest, SavedValueReadsBackUntilRemoved)
{
    const QString key = QStringLiteral("DropboxAccessToken");
    EXPECT_TRUE(VellixTest::Await(SecurityManager::Save(key, QStringLiteral("t1"))));
    EXPECT_TRUE(VellixTest::Await(SecurityManager::Save(key, QStringLiteral("t2"))));
    EXPECT_EQ(VellixTest::Await(SecurityManager::Get(key)), QStringLiteral("t2"));
    VellixTest::Await(SecurityManager::RemoveCredential(key));
    EXPECT_EQ(VellixTest::Await(SecurityManager::Get(key)), std::nullopt);
}

TEST_F(SecurityManagerTest, NeverSavedKeyIsNothingAndRemovesWithoutError)
{
    EXPECT_EQ(VellixTest::Await(SecurityManager::Get(QStringLiteral("OneDriveRefreshToken"))), std::nullopt);
    EXPECT_NO_THROW(VellixTest::Await(SecurityManager::RemoveCredential(QStringLiteral("OneDriveRefreshToken"))));
}

TEST_F(SecurityManagerTest, NoKeyringMeansNoCredentialNeverAFailure)
{
    // Put straight into the map, past Save, so the value does exist: the nullopt below comes from
    // the unavailable vault and not from a missing key. Save reports the same condition as false,
    // and removal passes quietly.
    vault->Values.insert(QStringLiteral("GoogleDriveRefreshToken"), QStringLiteral("secret"));
    vault->Unavailable = true;
    EXPECT_FALSE(VellixTest::Await(SecurityManager::Save(QStringLiteral("GoogleDriveRefreshToken"), QStringLiteral("x"))));
    EXPECT_EQ(VellixTest::Await(SecurityManager::Get(QStringLiteral("GoogleDriveRefreshToken"))), std::nullopt);
    EXPECT_NO_THROW(VellixTest::Await(SecurityManager::RemoveCredential(QStringLiteral("GoogleDriveRefreshToken"))));
}
