/*
 * Keeps the granted folders as one JSON object of token to path and reads it from disk at every
 * call, so no copy in memory can go stale. A change is a load, an edit and a store of the whole
 * list under one lock. Each store also writes a second copy, which Load turns to when the list
 * itself does not parse. The Async members and GetFolder run this blocking work on the pool and
 * await it, so errors thrown there reach the awaiting caller.
 */
#include "Platform/FutureAccessListManager.h"

#include "Framework/Utils/AtomicFile.h"
#include "Framework/Utils/Exceptions.h"
#include "Framework/Utils/ThreadHelper.h"
#include "Platform/Cryptography.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QStandardPaths>

Q_LOGGING_CATEGORY(lcAccessList, "vellix.platform.accesslist")

namespace Quillbeck::Vellix::Platform {

using namespace Framework::Utils;

// Not recursive: Load and Store expect the caller to hold it and do not take it themselves, and
// RemoveFolder leaves the locking to RemoveFolderByToken.
std::mutex FutureAccessListManager::_lock;

// The text is not normalised here, so "/data/Books" and "/data/Books/" are different texts and
// need separate grants.
QString FutureAccessListManager::GetFolderToken(const QString& path)
{
    return Cryptography::ComputeMD5(path);
}

QString FutureAccessListManager::ListPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + u'/' + FileName;
}

QString FutureAccessListManager::LastGoodPath()
{
    return ListPath() + QStringLiteral(".last-good");
}

namespace {

enum class ReadOutcome { Missing, Read, Unreadable };

// Tells a list that is absent from one that does not parse. A file that exists but cannot be
// opened throws instead, so that AddFolder stops there and does not store a list holding only the
// new folder.
ReadOutcome ReadList(const QString& path, QMap<QString, QString>& entries)
{
    QFile file(path);
    if (!file.exists())
        return ReadOutcome::Missing;
    if (!file.open(QIODevice::ReadOnly))
        throw IOException(("Cannot read the list of granted folders: " + file.errorString()).toStdString());
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    // An empty file is a parse error, and valid JSON whose root is an array is refused too; both
    // count as unreadable.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return ReadOutcome::Unreadable;
    const QJsonObject object = doc.object();
    // Members that are not strings are skipped, so the next store leaves them out.
    for (auto it = object.begin(); it != object.end(); ++it)
        if (it.value().isString())
            entries.insert(it.key(), it.value().toString());
    return ReadOutcome::Read;
}

// Each unreadable copy under a name of its own, so that none replaces an earlier one.
QString MoveAside(const QString& path)
{
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    QString aside = path + QStringLiteral(".unreadable-") + stamp;
    // A second copy within the same millisecond gets "-2" after the stamp, a third "-3".
    for (int i = 2; QFile::exists(aside); ++i)
        aside = path + QStringLiteral(".unreadable-") + stamp + u'-' + QString::number(i);
    if (!QFile::rename(path, aside)) {
        qCWarning(lcAccessList) << "cannot move the unreadable list of granted folders aside";
        return QString();
    }
    return aside;
}

} // namespace

// Needs _lock held, since it may rename the list and write it again. A missing list simply means
// no grants; the fallback copy is consulted only for an unreadable one.
QMap<QString, QString> FutureAccessListManager::Load()
{
    QMap<QString, QString> entries;
    if (ReadList(ListPath(), entries) != ReadOutcome::Unreadable)
        return entries;
    const QString aside = MoveAside(ListPath());
    qCWarning(lcAccessList) << "unreadable list of granted folders kept as" << aside;
    // The copy written with the last list that was stored falls in.
    QMap<QString, QString> lastGood;
    try {
        if (ReadList(LastGoodPath(), lastGood) == ReadOutcome::Read) {
            qCWarning(lcAccessList) << "the last good list of granted folders is used instead";
            // Puts a readable list back in place, so that the next load does not have to recover
            // again.
            Store(lastGood);
            return lastGood;
        }
    } catch (const std::exception& e) {
        qCWarning(lcAccessList) << "the last good list of granted folders does not read either:" << e.what();
    }
    // Still empty here, because ReadList inserts nothing before the document has parsed.
    return entries;
}

// The list goes first: if that write throws, the fallback copy is untouched and still holds the
// previous state.
void FutureAccessListManager::Store(const QMap<QString, QString>& entries)
{
    StoreAs(ListPath(), entries);
    try {
        StoreAs(LastGoodPath(), entries);
    } catch (const std::exception& e) {
        // The list itself is stored; only the fallback copy is older.
        qCWarning(lcAccessList) << "cannot keep a copy of the list of granted folders:" << e.what();
    }
}

// An empty map is written as "{}", which later reads as a list without entries, not as a missing
// file.
void FutureAccessListManager::StoreAs(const QString& path, const QMap<QString, QString>& entries)
{
    QJsonObject object;
    for (auto it = entries.begin(); it != entries.end(); ++it)
        object.insert(it.key(), it.value());
    QDir().mkpath(QFileInfo(path).absolutePath());
    AtomicFile::Write(path, QJsonDocument(object).toJson(QJsonDocument::Compact));
}

void FutureAccessListManager::AddFolder(const QString& storageFolder)
{
    std::lock_guard guard(_lock);
    auto entries = Load();
    // The token is the key, so granting the same path again leaves a single entry.
    entries.insert(GetFolderToken(storageFolder), storageFolder);
    Store(entries);
}

// Even reading takes the lock, because Load may move and rewrite the file.
QMap<QString, QString> FutureAccessListManager::Entries()
{
    std::lock_guard guard(_lock);
    return Load();
}

namespace {

// Directory part: everything before the last separator.
QString DirectoryName(const QString& path)
{
    // "/books/a.epub" has its last slash at 6 and gives "/books"; "/a.epub" gives "/", and a bare
    // "a.epub" gives an empty result.
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0)
        return QString();
    if (slash == 0)
        return QStringLiteral("/");
    return path.left(slash);
}

// Existence is tested first, so that a folder that is gone is not reported as a denied one. For a
// directory the execute right is the right to enter it.
void CheckOpenable(const QString& folder)
{
    const QFileInfo info(folder);
    if (!info.exists() || !info.isDir())
        throw FileNotFoundException(("The folder is gone: " + folder).toStdString());
    if (!info.isReadable() || !info.isExecutable())
        throw UnauthorizedAccessException(("Access to the folder is denied: " + folder).toStdString());
}

} // namespace

// The match is exact, not by prefix: for the file "/books/sub/a.epub" the grant of "/books/sub" is
// looked up, and one for "/books" does not help.
QCoro::Task<QString> FutureAccessListManager::GetFolder(QString path, bool isFolder)
{
    if (!isFolder)
        path = DirectoryName(path);
    const QString token = GetFolderToken(path);
    // Named, not temporaries: g++ 12 destroys the temporaries of a full-expression twice when
    // its co_await throws.
    auto work = [token] {
        QMap<QString, QString> entries;
        {
            // Held for the load only; the folder check below may wait on a slow disk and should
            // not hold up other callers.
            std::lock_guard guard(_lock);
            entries = Load();
        }
        const auto it = entries.constFind(token);
        if (it == entries.constEnd())
            throw FileNotFoundException(("No granted folder has the token " + token).toStdString());
        CheckOpenable(it.value());
        return it.value();
    };
    auto task = ThreadHelper::RunOnPool(std::move(work));
    QString folder = co_await std::move(task);
    co_return folder;
}

void FutureAccessListManager::RemoveFolder(const QString& storageFolder)
{
    RemoveFolderByToken(GetFolderToken(storageFolder));
}

// Failures are logged and not thrown, so ForgetFolderAsync also completes normally when the list
// could not be changed.
void FutureAccessListManager::RemoveFolderByToken(const QString& token)
{
    try {
        std::lock_guard guard(_lock);
        auto entries = Load();
        // An unknown token removes nothing and spares the write.
        if (entries.remove(token) > 0)
            Store(entries);
    } catch (const std::exception& e) {
        qCWarning(lcAccessList) << "cannot forget a granted folder:" << e.what();
    }
}

QCoro::Task<void> FutureAccessListManager::RemoveFolderAsync(QString folderPath)
{
    auto work = [folderPath] {
        // Runs outside the try block of RemoveFolderByToken, so this failure does reach the
        // awaiting caller.
        CheckOpenable(folderPath);
        RemoveFolder(folderPath);
    };
    auto task = ThreadHelper::RunOnPool(std::move(work));
    co_await std::move(task);
}

// Stores without loading first, so an unreadable list is overwritten, not moved aside. The store
// empties the fallback copy as well, which keeps old grants from returning through it.
void FutureAccessListManager::Clear()
{
    std::lock_guard guard(_lock);
    Store({});
}

QCoro::Task<void> FutureAccessListManager::AddFolderAsync(QString storageFolder)
{
    auto task = ThreadHelper::RunOnPool(&FutureAccessListManager::AddFolder, std::move(storageFolder));
    co_await std::move(task);
}

QCoro::Task<void> FutureAccessListManager::ForgetFolderAsync(QString storageFolder)
{
    auto task = ThreadHelper::RunOnPool(&FutureAccessListManager::RemoveFolder, std::move(storageFolder));
    co_await std::move(task);
}

QCoro::Task<void> FutureAccessListManager::ClearAsync()
{
    auto task = ThreadHelper::RunOnPool(&FutureAccessListManager::Clear);
    co_await std::move(task);
}

QCoro::Task<QMap<QString, QString>> FutureAccessListManager::EntriesAsync()
{
    auto task = ThreadHelper::RunOnPool(&FutureAccessListManager::Entries);
    QMap<QString, QString> entries = co_await std::move(task);
    co_return entries;
}

} // namespace Quillbeck::Vellix::Platform
