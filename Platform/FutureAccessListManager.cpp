#include "Platform/FutureAccessListManager.h"

#include "Framework/Utils/AtomicFile.h"
#include "Framework/Utils/Exceptions.h"
#include "Framework/Utils/ThreadHelper.h"
#include "Platform/Cryptography.h"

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

std::mutex FutureAccessListManager::_lock;

QString FutureAccessListManager::GetFolderToken(const QString& path)
{
    return Cryptography::ComputeMD5(path);
}

QString FutureAccessListManager::ListPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + u'/' + FileName;
}

QMap<QString, QString> FutureAccessListManager::Load()
{
    QMap<QString, QString> entries;
    QFile file(ListPath());
    if (!file.exists())
        return entries;
    if (!file.open(QIODevice::ReadOnly))
        throw IOException(("Cannot read the list of granted folders: " + file.errorString()).toStdString());
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        // Keep the unreadable list for inspection; the user grants the folders again.
        const QString aside = file.fileName() + QStringLiteral(".unreadable");
        file.close();
        QFile::remove(aside);
        QFile::rename(file.fileName(), aside);
        qCWarning(lcAccessList) << "unreadable list of granted folders moved to" << aside;
        return entries;
    }
    const QJsonObject object = doc.object();
    for (auto it = object.begin(); it != object.end(); ++it)
        if (it.value().isString())
            entries.insert(it.key(), it.value().toString());
    return entries;
}

void FutureAccessListManager::Store(const QMap<QString, QString>& entries)
{
    QJsonObject object;
    for (auto it = entries.begin(); it != entries.end(); ++it)
        object.insert(it.key(), it.value());
    QDir().mkpath(QFileInfo(ListPath()).absolutePath());
    AtomicFile::Write(ListPath(), QJsonDocument(object).toJson(QJsonDocument::Compact));
}

void FutureAccessListManager::AddFolder(const QString& storageFolder)
{
    std::lock_guard guard(_lock);
    auto entries = Load();
    entries.insert(GetFolderToken(storageFolder), storageFolder);
    Store(entries);
}

QMap<QString, QString> FutureAccessListManager::Entries()
{
    std::lock_guard guard(_lock);
    return Load();
}

namespace {

// Directory part: everything before the last separator.
QString DirectoryName(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0)
        return QString();
    if (slash == 0)
        return QStringLiteral("/");
    return path.left(slash);
}

void CheckOpenable(const QString& folder)
{
    const QFileInfo info(folder);
    if (!info.exists() || !info.isDir())
        throw FileNotFoundException(("The folder is gone: " + folder).toStdString());
    if (!info.isReadable() || !info.isExecutable())
        throw UnauthorizedAccessException(("Access to the folder is denied: " + folder).toStdString());
}

} // namespace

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

void FutureAccessListManager::RemoveFolderByToken(const QString& token)
{
    try {
        std::lock_guard guard(_lock);
        auto entries = Load();
        if (entries.remove(token) > 0)
            Store(entries);
    } catch (const std::exception& e) {
        qCWarning(lcAccessList) << "cannot forget a granted folder:" << e.what();
    }
}

QCoro::Task<void> FutureAccessListManager::RemoveFolderAsync(QString folderPath)
{
    auto work = [folderPath] { CheckOpenable(folderPath); };
    auto task = ThreadHelper::RunOnPool(std::move(work));
    co_await std::move(task);
    RemoveFolder(folderPath);
}

void FutureAccessListManager::Clear()
{
    std::lock_guard guard(_lock);
    Store({});
}

} // namespace Quillbeck::Vellix::Platform
