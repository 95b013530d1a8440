/*
 * Takes one secret through its whole life in the keyring, using SecurityManager with a
 * CredentialVault behind it: absent, saved, replaced, removed.
 */
#include "Platform/CredentialVault.h"
#include "Platform/SecurityManager.h"
#include "common/TestSupport.h"

#include <QUuid>

#include <gtest/gtest.h>

using namespace Quillbeck::Vellix::Platform;

// The real keyring: runs only inside the session that scripts/test.d/keyring sets up.
TEST(CredentialVaultIntegrationTest, RealKeyringStoresReadsAndRemoves)
{
    if (qEnvironmentVariable("VELLIX_KEYRING_TEST") != QLatin1String("1"))
        GTEST_SKIP() << "needs the keyring session of scripts/test.d/keyring";
    SecurityManager::SetVault(std::make_shared<CredentialVault>());
    // A random key, because the first Get expects to find nothing, even after an earlier run that
    // broke off.
    const QString key = QStringLiteral("DropboxAccessToken-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    // The accented letters show that text outside ASCII survives storing.
    const QString value = QStringLiteral("tökén/") + QUuid::createUuid().toString();

    EXPECT_EQ(VellixTest::Await(SecurityManager::Get(key)), std::nullopt);
    ASSERT_TRUE(VellixTest::Await(SecurityManager::Save(key, value)));
    EXPECT_EQ(VellixTest::Await(SecurityManager::Get(key)), value);
    // Saving under a key in use replaces the value.
    ASSERT_TRUE(VellixTest::Await(SecurityManager::Save(key, value + u'2')));
    EXPECT_EQ(VellixTest::Await(SecurityManager::Get(key)), value + u'2');
    VellixTest::Await(SecurityManager::RemoveCredential(key));
    EXPECT_EQ(VellixTest::Await(SecurityManager::Get(key)), std::nullopt);
    // Removing a key that is already gone must pass quietly.
    VellixTest::Await(SecurityManager::RemoveCredential(key));
    // The vault is shared by the whole process, so it is taken out again for later tests.
    SecurityManager::SetVault(nullptr);
}
