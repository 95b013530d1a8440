#include "Common/AppLog.h"
#include "Common/Strings.h"
#include "common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <gtest/gtest.h>

using namespace Quillbeck::Vellix::App::Common;

namespace {

Q_LOGGING_CATEGORY(lcTest, "vellix.test")

TEST(AppLog, OneLinePerEntryInTheFileOfTheDay)
{
    const QString folder = VellixTest::DataRoot() + QStringLiteral("/logs-a");
    AppLog::Install(folder);
    qCInfo(lcTest) << "first line\nwith a break";
    qCWarning(lcTest) << "second";
    AppLog::Uninstall();

    QFile file(folder + QLatin1Char('/') + AppLog::FileNameFor(QDate::currentDate()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    const QStringList fields = lines[0].split(QLatin1Char('|'));
    ASSERT_EQ(fields.size(), 5);
    EXPECT_EQ(fields[2], QStringLiteral("INFO"));
    EXPECT_TRUE(QDateTime::fromString(fields[1], Qt::ISODateWithMs).isValid()) << fields[1].toStdString();
    EXPECT_TRUE(fields[4].contains(QStringLiteral("first line with a break")));
    EXPECT_TRUE(lines[1].contains(QStringLiteral("|WARN|")));
    EXPECT_EQ(AppLog::FileNameFor(QDate(2026, 3, 7)), QStringLiteral("Log - 20260307.log"));
}

TEST(AppLog, AppendsAndKeepsThirtyDays)
{
    const QString folder = VellixTest::DataRoot() + QStringLiteral("/logs-b");
    QDir().mkpath(folder);
    const QDate today = QDate::currentDate();
    for (int age : {0, 30, 31, 200}) {
        QFile old(folder + QLatin1Char('/') + AppLog::FileNameFor(today.addDays(-age)));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("earlier\n");
    }
    QFile other(folder + QStringLiteral("/notes.txt"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();

    AppLog::Install(folder);
    qCInfo(lcTest) << "today";
    AppLog::Uninstall();

    EXPECT_TRUE(QFile::exists(folder + QLatin1Char('/') + AppLog::FileNameFor(today.addDays(-30))));
    EXPECT_FALSE(QFile::exists(folder + QLatin1Char('/') + AppLog::FileNameFor(today.addDays(-31))));
    EXPECT_FALSE(QFile::exists(folder + QLatin1Char('/') + AppLog::FileNameFor(today.addDays(-200))));
    EXPECT_TRUE(other.exists());
    QFile current(folder + QLatin1Char('/') + AppLog::FileNameFor(today));
    ASSERT_TRUE(current.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(current.readAll());
    EXPECT_TRUE(text.startsWith(QStringLiteral("earlier\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("today")));
}

TEST(AppLog, SecretsNeverReachTheFile)
{
    const struct
    {
        const char* message;
        const char* secret;
    } cases[] = {
        {"redirect vellix-dropbox://auth#access_token=sl.ABCDEF123&uid=42&state=xyz", "sl.ABCDEF123"},
        {"vellix.gdrive:/oauth?code=4/0AbCdEf&state=s1", "4/0AbCdEf"},
        {"POST token refresh_token=1//0gLongRefresh&client_secret=shh", "1//0gLongRefresh"},
        {"header Authorization: Bearer eyJhbGciOi.payload.sig", "eyJhbGciOi.payload.sig"},
        {R"(reply {"access_token": "ya29.a0Af", "expires_in": 3599})", "ya29.a0Af"},
        {"code_verifier=verifier-value-123", "verifier-value-123"},
        // JSON as printed inside a quoted string.
        {R"(body "{\"access_token\":\"ya29.escaped\",\"expires_in\":3599}")", "ya29.escaped"},
        {R"(payload {\"refresh_token\": \"1//escapedRefresh\"})", "1//escapedRefresh"},
        // An address carried, percent-encoded, inside a parameter of another one.
        {"open https://login.example/cb?next=vellix.gdrive%3A%2Foauth%3Fcode%3D4%2F0Nested%26state%3Ds2", "4%2F0Nested"},
        {"next=https%253A%252F%252Fx%252Fcb%253Fcode%253DDoubleEncoded%2526state%253Dq", "DoubleEncoded"},
        {"redirect vellix.gdrive:/oauth?code=4%2F0AbPct%2Bz&scope=drive", "4%2F0AbPct%2Bz"},
        // The keys token and state, in a query and in JSON.
        {"revoke?token=plainTokenValue", "plainTokenValue"},
        {R"(sign-in {"state": "csrfStateValue"})", "csrfStateValue"},
        {"vellix.onedrive://auth?state=stateOnly42", "stateOnly42"},
        // A token reply is withheld whole, whatever else it carries.
        {R"(reply {"token_type": "bearer", "access_token": "sl.X", "account_id": "dbid:AAH4f99"})", "dbid:AAH4f99"},
        {R"(reply {\"scope\":\"files.read\",\"id_token\":\"eyJ.idtok\",\"uid\":\"12345678\"})", "files.read"},
    };
    for (const auto& c : cases) {
        const QString scrubbed = AppLog::Scrub(QString::fromUtf8(c.message));
        EXPECT_FALSE(scrubbed.contains(QString::fromUtf8(c.secret))) << scrubbed.toStdString();
    }
    EXPECT_EQ(AppLog::Scrub(QStringLiteral("Navigated to Shelf")), QStringLiteral("Navigated to Shelf"));
    // What carries no secret stays readable.
    EXPECT_EQ(AppLog::Scrub(QStringLiteral("Saved {\"Id\": 3, \"statusCode\": 200} errorcode=5 tokens=2")),
              QStringLiteral("Saved {\"Id\": 3, \"statusCode\": 200} errorcode=5 tokens=2"));
    EXPECT_EQ(AppLog::Scrub(QStringLiteral(R"(x {\"code\":\"abc\"} y)")),
              QStringLiteral(R"(x {\"code\":\"***\"} y)"));

    const QString folder = VellixTest::DataRoot() + QStringLiteral("/logs-c");
    AppLog::Install(folder);
    qCWarning(lcTest) << "sign-in answer" << "vellix.onedrive://auth?code=M.R3_BAY.secret&state=abc";
    AppLog::Uninstall();
    QFile file(folder + QLatin1Char('/') + AppLog::FileNameFor(QDate::currentDate()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("M.R3_BAY.secret"));
}

TEST(Strings, EnglishTextsByKeyAndPlaceholders)
{
    Strings::LoadTranslations();
    EXPECT_EQ(Strings::Get("AppName"), QStringLiteral("Vellix"));
    EXPECT_EQ(Strings::Get("Library_UnableToOpenBookOk"), QStringLiteral("OK"));
    for (const char* key : {"Error_GenericErrorTitle", "Error_GenericErrorDesc", "Launch_CantOpenFileTitle",
                            "Launch_CantOpenFileDesc", "Library_OptimizingLibrary", "Notification_OpenUrlTitle",
                            "Notification_OpenUrlDesc", "Hamburger_Currently", "Hamburger_Home",
                            "Hamburger_HomeLoading", "ManageContent_RemoteFolderFailedConnectionTitle",
                            "ManageContent_RemoteFolderFailedConnectionDesc", "Download_DownloadInProgress"})
        EXPECT_NE(Strings::Get(key), QString::fromUtf8(key)) << key;
    // A key without text shows the key rather than nothing.
    EXPECT_EQ(Strings::Get("No_Such_Key"), QStringLiteral("No_Such_Key"));

    EXPECT_EQ(Strings::Format(QStringLiteral("{0} [{1}%]"), {QStringLiteral("Optimizing"), QStringLiteral("40")}),
              QStringLiteral("Optimizing [40%]"));
    EXPECT_EQ(Strings::Format(QStringLiteral("{1}/{0}/{1}"), {QStringLiteral("a"), QStringLiteral("b")}),
              QStringLiteral("b/a/b"));
    // Arguments are not expanded again; a missing argument leaves its placeholder.
    EXPECT_EQ(Strings::Format(QStringLiteral("{0} {1} {2}"), {QStringLiteral("{1}"), QStringLiteral("x")}),
              QStringLiteral("{1} x {2}"));
}

} // namespace
