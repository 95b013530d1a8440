// The environment may replace a build setting only under the test switch, and a service
// host only by a loopback origin: the product's tokens never follow an environment variable.
#include "Platform/BuildSettings.h"

#include <gtest/gtest.h>

namespace {

using Quillbeck::Vellix::Platform::BuildSettings;

// The environment and the override switch belong to the whole process, so whatever a test changes
// would reach the next one. TearDown runs after a failed assertion too, and it leaves overrides
// allowed.
class BuildSettingsOverrides : public ::testing::Test
{
protected:
    void TearDown() override
    {
        qunsetenv("VELLIX_ONEDRIVE_API_HOST");
        qunsetenv("VELLIX_ONEDRIVE_CLIENT_ID");
        BuildSettings::AllowTestOverrides(true);
    }
};

TEST_F(BuildSettingsOverrides, TheProductIgnoresTheEnvironment)
{
    BuildSettings::AllowTestOverrides(false);
    // Read before the variables are set, so that the comparison below has the built-in values to
    // go by.
    const QString host = BuildSettings::Value("ONEDRIVE_API_HOST");
    const QString clientId = BuildSettings::Value("ONEDRIVE_CLIENT_ID");
    qputenv("VELLIX_ONEDRIVE_API_HOST", "http://127.0.0.1:9");
    qputenv("VELLIX_ONEDRIVE_CLIENT_ID", "someone-elses-app");
    EXPECT_EQ(BuildSettings::Value("ONEDRIVE_API_HOST"), host);
    EXPECT_EQ(BuildSettings::Value("ONEDRIVE_CLIENT_ID"), clientId);
    EXPECT_EQ(host, QStringLiteral("https://graph.microsoft.com"));
}

TEST_F(BuildSettingsOverrides, UnderTheTestSwitchAHostMustBeLoopback)
{
    BuildSettings::AllowTestOverrides(true);
    // With the switch off the environment has no say, which yields the value that a refused host
    // must fall back to. The switch goes on again before the loop, or the accepted hosts would be
    // ignored as well.
    const QString compiled = [] {
        BuildSettings::AllowTestOverrides(false);
        const QString value = BuildSettings::Value("ONEDRIVE_API_HOST");
        BuildSettings::AllowTestOverrides(true);
        return value;
    }();
    const struct
    {
        const char* value;
        bool taken;
    } cases[] = {
        {"http://127.0.0.1:8080", true},
        {"http://localhost:1234", true},
        {"http://[::1]:80", true},
        {"https://graph.evil.example", false},
        {"http://10.0.0.7", false},
        {"http://127.0.0.1.evil.example", false},
        {"http://user@127.0.0.1", false},
    };
    for (const auto& c : cases) {
        qputenv("VELLIX_ONEDRIVE_API_HOST", c.value);
        EXPECT_EQ(BuildSettings::Value("ONEDRIVE_API_HOST"), c.taken ? QString::fromLatin1(c.value) : compiled)
            << c.value;
    }
    // The loopback rule is for hosts; a client id is taken as it stands.
    qputenv("VELLIX_ONEDRIVE_CLIENT_ID", "test-client");
    EXPECT_EQ(BuildSettings::Value("ONEDRIVE_CLIENT_ID"), QStringLiteral("test-client"));
}

} // namespace
