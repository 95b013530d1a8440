/*
 * Looks settings up by name in a table filled from build macros, and hands out the version string.
 * While the test switch is on, a lookup asks the environment first and goes to the table when the
 * environment gives nothing acceptable. The switch is one atomic for the whole process, so turning
 * it on affects lookups on every thread.
 */
#include "Platform/BuildSettings.h"

#include "VellixBuildConfig.h"

#include <QByteArray>
#include <QHostAddress>
#include <QUrl>

#include <atomic>
#include <cstring>

namespace Quillbeck::Vellix::Platform {

namespace {
struct Entry
{
    const char* name;
    const char* value;
};
constexpr Entry kSettings[] = {
    {"ONEDRIVE_AUTH_HOST", VELLIX_SETTING_ONEDRIVE_AUTH_HOST},
    {"ONEDRIVE_API_HOST", VELLIX_SETTING_ONEDRIVE_API_HOST},
    {"DROPBOX_AUTH_HOST", VELLIX_SETTING_DROPBOX_AUTH_HOST},
    {"DROPBOX_API_HOST", VELLIX_SETTING_DROPBOX_API_HOST},
    {"DROPBOX_CONTENT_HOST", VELLIX_SETTING_DROPBOX_CONTENT_HOST},
    {"GDRIVE_AUTH_HOST", VELLIX_SETTING_GDRIVE_AUTH_HOST},
    {"GDRIVE_TOKEN_HOST", VELLIX_SETTING_GDRIVE_TOKEN_HOST},
    {"GDRIVE_API_HOST", VELLIX_SETTING_GDRIVE_API_HOST},
    {"ONEDRIVE_CLIENT_ID", VELLIX_SETTING_ONEDRIVE_CLIENT_ID},
    {"DROPBOX_CLIENT_ID", VELLIX_SETTING_DROPBOX_CLIENT_ID},
    {"GDRIVE_CLIENT_ID", VELLIX_SETTING_GDRIVE_CLIENT_ID},
    {"DROPBOX_REDIRECT_AUTHORITY", VELLIX_SETTING_DROPBOX_REDIRECT_AUTHORITY},
    {"WEB_STORAGE_HOST", VELLIX_SETTING_WEB_STORAGE_HOST},
    {"WEB_SITE_HOST", VELLIX_SETTING_WEB_SITE_HOST},
    {"STORE_REVIEW_URL", VELLIX_SETTING_STORE_REVIEW_URL},
    {"FEEDBACK_ADDRESS", VELLIX_SETTING_FEEDBACK_ADDRESS},
};
std::atomic<bool> g_testOverrides{false};

bool IsHostSetting(const char* name)
{
    // The length must exceed 5, so the bare suffix "_HOST" does not count and the pointer never
    // starts before the string.
    const size_t length = std::strlen(name);
    return length > 5 && std::strcmp(name + length - 5, "_HOST") == 0;
}
} // namespace

void BuildSettings::AllowTestOverrides(bool allow)
{
    g_testOverrides = allow;
}

bool BuildSettings::IsLoopbackOrigin(const QString& origin)
{
    // QUrl would read the "localhost" of "localhost:8080" as a scheme, so an origin without "://"
    // gets one first.
    const QUrl url(origin.contains(QLatin1String("://")) ? origin : QLatin1String("http://") + origin);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return false;
    if (url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    // QHostAddress parses literal addresses and asks no name server, so any name other than
    // "localhost" gives a null address and false.
    const QHostAddress address(url.host());
    return !address.isNull() && address.isLoopback();
}

QString BuildSettings::Value(const char* name)
{
    if (g_testOverrides) {
        const QString env = qEnvironmentVariable(QByteArray("VELLIX_").append(name).constData());
        // A refused override falls through to the compiled value without a message.
        if (!env.isEmpty() && (!IsHostSetting(name) || IsLoopbackOrigin(env)))
            return env;
    }
    for (const auto& entry : kSettings)
        if (std::strcmp(entry.name, name) == 0)
            return QString::fromUtf8(entry.value);
    // An unknown name gives a null string, which isEmpty() cannot tell from an empty setting.
    return {};
}

QString BuildSettings::PackageVersion()
{
    return QStringLiteral(VELLIX_VERSION_STRING);
}

} // namespace Quillbeck::Vellix::Platform
