#pragma once
#include <QDate>
#include <QString>

namespace Quillbeck::Vellix::App::Common {

// The application's one log sink: every Qt message goes to "Log - yyyyMMdd.log" in the logs
// folder of the local data folder, one line per entry, appended, kept 30 days.
class AppLog
{
public:
    static constexpr int KeepDays = 30;

    // Installs the message handler (once); the folder defaults to <local data>/logs.
    static void Install(const QString& folder = {});
    // Restores the previous handler and closes the file (tests).
    static void Uninstall();

    static QString Folder();
    static QString FileNameFor(const QDate& day);
    // Deletes log files whose day is more than KeepDays before today.
    static void DeleteOldFiles(const QString& folder, const QDate& today);
    // Masks tokens, codes, passwords and authorisation headers so that no secret is written.
    static QString Scrub(const QString& message);
};

} // namespace Quillbeck::Vellix::App::Common
