/*
 * Receives Qt's messages, strips secrets, and appends each as one line to the file of the current
 * day. Install puts Handler in front of the previous message handler, which still gets the
 * scrubbed message afterwards. OpenFor changes the file at the first message of a new day and
 * removes expired files at that moment. All threads share one LogState, and its mutex guards the
 * file and the line counter.
 */
#include "Common/AppLog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>


namespace Quillbeck::Vellix::App::Common {

namespace {

struct LogState
{
    QMutex mutex;
    QString folder;
    QDate day;
    QFile file;
    // Number at the start of each line. It runs on across day changes and a repeated Install, and
    // starts again with the process.
    quint64 sequence = 0;
    QtMessageHandler previous = nullptr;
    bool installed = false;
};

LogState& State()
{
    static LogState state;
    return state;
}

const char* LevelName(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg: return "DEBUG";
    case QtInfoMsg: return "INFO";
    case QtWarningMsg: return "WARN";
    case QtCriticalMsg: return "ERROR";
    case QtFatalMsg: return "FATAL";
    }
    return "INFO";
}

// Called with the state locked.
bool OpenFor(LogState& state, const QDate& today)
{
    if (state.file.isOpen() && state.day == today)
        return true;
    state.file.close();
    QDir().mkpath(state.folder);
    AppLog::DeleteOldFiles(state.folder, today);
    state.day = today;
    state.file.setFileName(QDir(state.folder).filePath(AppLog::FileNameFor(today)));
    // Append keeps the lines of earlier runs on the same day. If opening fails the file stays
    // closed, so the next message tries again.
    return state.file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text);
}

void Handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    LogState& state = State();
    QString text = AppLog::Scrub(message);
    // Line breaks become spaces, which keeps one entry on one line.
    text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (context.category && qstrcmp(context.category, "default") != 0)
        text = QString::fromLatin1(context.category) + QStringLiteral(": ") + text;
    {
        // Code inside this block must not log through Qt: the mutex is not recursive, and Handler
        // would wait for itself.
        QMutexLocker lock(&state.mutex);
        const QDateTime now = QDateTime::currentDateTime();
        if (OpenFor(state, now.date())) {
            const QString thread = QThread::currentThread()->objectName().isEmpty()
                ? QString::number(reinterpret_cast<quintptr>(QThread::currentThreadId()))
                : QThread::currentThread()->objectName();
            // The last three texts go in with a single arg call, so a "%1" inside a thread name or
            // message is written as it stands and not taken for a placeholder. The conversion to
            // an explicit offset makes the ISO time end in its UTC offset, such as +02:00.
            const QString line = QStringLiteral("%1|%2|%3|%4|%5\n")
                                     .arg(++state.sequence)
                                     .arg(now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODateWithMs))
                                     .arg(QLatin1String(LevelName(type)), thread, text);
            state.file.write(line.toUtf8());
            // Flushed per line, since after a fatal message Qt aborts the process once the handler
            // returns.
            state.file.flush();
        }
    }
    if (state.previous)
        state.previous(type, context, AppLog::Scrub(message));
}

} // namespace

void AppLog::Install(const QString& folder)
{
    LogState& state = State();
    QMutexLocker lock(&state.mutex);
    state.folder = folder.isEmpty() ? Folder() : folder;
    state.file.close();
    // A second Install only changes the folder. Registering again would store Handler as its own
    // predecessor, and it would then call itself without end.
    if (!state.installed) {
        state.previous = qInstallMessageHandler(Handler);
        state.installed = true;
    }
}

void AppLog::Uninstall()
{
    LogState& state = State();
    QMutexLocker lock(&state.mutex);
    if (state.installed)
        qInstallMessageHandler(state.previous);
    state.installed = false;
    state.previous = nullptr;
    state.file.close();
}

QString AppLog::Folder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/logs");
}

QString AppLog::FileNameFor(const QDate& day)
{
    return QStringLiteral("Log - ") + day.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".log");
}

void AppLog::DeleteOldFiles(const QString& folder, const QDate& today)
{
    // Stricter than the wildcard below: "Log - copy.log" passes the wildcard but has no
    // eight-digit day, so it is left alone.
    static const QRegularExpression name(QStringLiteral("^Log - (\\d{8})\\.log$"));
    const QDir dir(folder);
    for (const QString& file : dir.entryList({QStringLiteral("Log - *.log")}, QDir::Files)) {
        const auto match = name.match(file);
        if (!match.hasMatch())
            continue;
        const QDate day = QDate::fromString(match.captured(1), QStringLiteral("yyyyMMdd"));
        // A file exactly 30 days old stays and one of 31 days goes. A day in the future gives a
        // negative count and stays.
        if (day.isValid() && day.daysTo(today) > KeepDays)
            QFile::remove(dir.filePath(file));
    }
}

QString AppLog::Scrub(const QString& message)
{
    // The keys that carry a secret in a query, a form or a JSON body.
    static const QString keys = QStringLiteral(
        "access_token|refresh_token|id_token|token|code|code_verifier|client_secret|password|state|uid");
    // A token reply is withheld whole: besides the tokens it may carry keys we do not know.
    static const QRegularExpression tokenReply(
        QStringLiteral("\\{[^{}]*\\\\*\"(access_token|refresh_token|id_token)\\\\*\"[^{}]*\\}"),
        QRegularExpression::CaseInsensitiveOption);
    // key=value, also with the "=" percent-encoded once or twice (an address inside a
    // parameter of another address).
    static const QRegularExpression parameter(
        QStringLiteral("(?:(?<![A-Za-z0-9_])|(?<=%3F)|(?<=%26)|(?<=%23)|(?<=%253F)|(?<=%2526)|(?<=%2523))(") + keys
            + QStringLiteral(")(=|%3D|%253D)((?:(?!%26|%2526)[^&#\\s\"'\\\\])+)"),
        QRegularExpression::CaseInsensitiveOption);
    // "key": "value", also as printed inside a quoted string (\"key\":\"value\").
    static const QRegularExpression jsonField(
        QStringLiteral("(\\\\*)\"(") + keys + QStringLiteral(")\\1\"\\s*:\\s*\\1\"[^\"]*\""),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression bearer(QStringLiteral("\\b(Bearer|Basic)\\s+[A-Za-z0-9._~+/=-]+"),
                                           QRegularExpression::CaseInsensitiveOption);
    QString text = message;
    text.replace(tokenReply, QStringLiteral("{token reply withheld}"));
    // "code=abc&x=1" becomes "code=***&x=1", while "barcode=12" is untouched because a letter
    // stands before the key. "%26code%3Dabc" becomes "%26code%3D***".
    text.replace(parameter, QStringLiteral("\\1\\2***"));
    // The first group holds the backslashes before the quote and is put back at each quote, so a
    // field printed inside a quoted string keeps its escaping.
    text.replace(jsonField, QStringLiteral("\\1\"\\2\\1\":\\1\"***\\1\""));
    // "Bearer abc.def" becomes "Bearer ***"; the scheme name stays readable.
    text.replace(bearer, QStringLiteral("\\1 ***"));
    return text;
}

} // namespace Quillbeck::Vellix::App::Common
