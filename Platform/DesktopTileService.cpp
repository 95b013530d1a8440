/*
 * Keeps secondary tiles as launcher files and their notifications as numbered XML files, with the
 * disk as the record of what exists. The changing operations build their paths on the calling
 * side, then do the file work on a pool thread with copies of what they need. The queries read the
 * disk directly in the caller's thread. Only the queue setting of each tile lives in memory, so it
 * must be set again for each new service object.
 */
#include "Platform/DesktopTileService.h"

#include "Framework/Utils/Exceptions.h"
#include "Framework/Utils/ThreadHelper.h"
#include "Platform/DesktopEntry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>

namespace Quillbeck::Vellix::Platform {

using Framework::Utils::IOException;
using Framework::Utils::ThreadHelper;

namespace {

Q_LOGGING_CATEGORY(lcTiles, "vellix.tiles")

const QString NotificationPrefix = QStringLiteral("notification-");

// QSaveFile writes to a temporary file and renames it on commit, so a reader sees the old content
// or the new, never a part. It does not create folders, hence the mkpath first. A failure at any
// step throws and leaves an existing file as it was.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw IOException("Cannot write " + path.toStdString() + ": " + file.errorString().toStdString());
}

// The notification files of a tile's folder, oldest first.
QStringList NotificationFiles(const QString& folder)
{
    QStringList files = QDir(folder).entryList({NotificationPrefix + QStringLiteral("*.xml")}, QDir::Files);
    // Sorted by number because by name "notification-10.xml" would come before
    // "notification-2.xml". Chopping 4 characters removes ".xml"; a name without a valid number
    // counts as 0 and sorts first.
    auto number = [](const QString& name) {
        return name.mid(NotificationPrefix.size()).chopped(4).toLongLong();
    };
    std::sort(files.begin(), files.end(), [&](const QString& a, const QString& b) { return number(a) < number(b); });
    for (QString& file : files)
        file = folder + u'/' + file;
    return files;
}

void ClearFolder(const QString& folder)
{
    for (const QString& file : NotificationFiles(folder))
        QFile::remove(file);
}

void AddNotification(const QString& folder, const QString& xml, bool queue)
{
    const QStringList existing = NotificationFiles(folder);
    // Numbering goes on from the highest file left, so with 3 and 7 on disk the next is 8. An
    // empty folder starts again at 1.
    long long next = 1;
    if (!existing.isEmpty())
        next = QFileInfo(existing.constLast()).completeBaseName().mid(NotificationPrefix.size()).toLongLong() + 1;
    // Written before the old files go, so a failed write throws with the earlier notifications
    // still in place.
    WriteFile(folder + u'/' + NotificationPrefix + QString::number(next) + QStringLiteral(".xml"), xml.toUtf8());
    // The list was taken before the new file was written, so one place is left for it. Were the
    // limit 5 with 5 files present, keep would be 4 and just the oldest would go. Without the
    // queue keep is 0 and all earlier files are removed.
    const qsizetype keep = queue ? ITileService::MaxQueueLength - 1 : 0;
    for (qsizetype i = 0; i + keep < existing.size(); ++i)
        QFile::remove(existing.at(i));
}

// The icon file of a launcher: a resource is copied out, since launchers name files.
QString IconFile(const QString& logo, const QString& contentFolder)
{
    if (logo.isEmpty())
        return {};
    QString path = logo;
    if (logo.startsWith(QStringLiteral("file:")))
        path = QUrl(logo).toLocalFile();
    if (!path.startsWith(QStringLiteral(":/")))
        return QFileInfo(path).absoluteFilePath();
    // Copies lie in one "logos" folder for all tiles, under the resource's bare file name.
    const QString target = contentFolder + QStringLiteral("/logos/") + QFileInfo(path).fileName();
    QFile resource(path);
    if (!resource.open(QIODevice::ReadOnly)) {
        qCWarning(lcTiles) << "No tile logo" << path;
        // A missing logo does not stop the pinning; the launcher is then written without an Icon
        // line.
        return {};
    }
    const QByteArray bytes = resource.readAll();
    QFile existing(target);
    // Rewrites the copy only when it is absent, unreadable or different from the resource.
    if (!existing.open(QIODevice::ReadOnly) || existing.readAll() != bytes)
        WriteFile(target, bytes);
    return target;
}

// The first matching line wins. The prefix includes "=", so "Name" does not match a localized
// "Name[de]=" line. A missing key and an empty value both give an empty string.
QString ReadKey(const QStringList& lines, const QString& key)
{
    const QString prefix = key + u'=';
    for (const QString& line : lines)
        if (line.startsWith(prefix))
            return DesktopEntry::UnescapeValue(line.mid(prefix.size()));
    return {};
}

} // namespace

DesktopTileService::DesktopTileService(QString applicationsFolder, QString contentFolder, QString program)
    : _applicationsFolder(std::move(applicationsFolder)), _contentFolder(std::move(contentFolder)),
      _program(std::move(program))
{
    if (_applicationsFolder.isEmpty())
        _applicationsFolder = UserApplicationsFolder();
    if (_contentFolder.isEmpty())
        _contentFolder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/tiles");
    // The executable's path comes from QCoreApplication, so the application object must exist
    // before a service is built without a program.
    if (_program.isEmpty())
        _program = QCoreApplication::applicationFilePath();
}

QString DesktopTileService::UserApplicationsFolder()
{
    // A relative XDG_DATA_HOME is invalid and ignored, as the base-directory rules ask.
    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (!dataHome.isEmpty() && QDir::isAbsolutePath(dataHome))
        return QDir::cleanPath(dataHome) + QStringLiteral("/applications");
    return QDir::homePath() + QStringLiteral("/.local/share/applications");
}

QString DesktopTileService::LauncherPath(const QString& tileId) const
{
    // The id becomes part of a file name, so it is checked before the path is built.
    CheckTileId(tileId);
    return _applicationsFolder + u'/' + LauncherPrefix + tileId + QStringLiteral(".desktop");
}

QString DesktopTileService::ContentFolder(const QString& tileId) const
{
    CheckTileId(tileId);
    return _contentFolder + u'/' + tileId;
}

bool DesktopTileService::SecondaryTileExists(const QString& tileId) const
{
    // The order matters: an invalid id gives false here before LauncherPath runs its own check.
    return IsValidTileId(tileId) && tileId != ApplicationTileId && QFileInfo::exists(LauncherPath(tileId));
}

QList<SecondaryTile> DesktopTileService::FindAllSecondaryTiles() const
{
    QList<SecondaryTile> tiles;
    const QStringList names = QDir(_applicationsFolder)
                                  .entryList({LauncherPrefix + QStringLiteral("*.desktop")}, QDir::Files, QDir::Name);
    for (const QString& name : names) {
        // The sizeof counts the terminating zero, hence the minus 1, which leaves 8 characters to
        // chop: "vellix-feed1.desktop" gives "feed1".
        const QString tileId = name.mid(LauncherPrefix.size()).chopped(int(sizeof(".desktop") - 1));
        QFile file(_applicationsFolder + u'/' + name);
        if (!IsValidTileId(tileId) || !file.open(QIODevice::ReadOnly))
            continue;
        // Reads at most 64 KiB, so a huge file in the folder cannot fill the memory; keys beyond
        // that are not seen.
        const QStringList lines = QString::fromUtf8(file.read(64 * 1024)).split(u'\n');
        // Another program's launcher of a similar name is not one of our tiles.
        if (ReadKey(lines, TileIdKey) != tileId)
            continue;
        // The logo comes back as the launcher's icon path, so a tile pinned with a ":/" resource
        // returns the path of the copied file.
        tiles.append({tileId, ReadKey(lines, QStringLiteral("Name")), ReadKey(lines, ArgumentsKey), ReadKey(lines, QStringLiteral("Icon"))});
    }
    return tiles;
}

QString DesktopTileService::LauncherText(const SecondaryTile& tile, const QString& program, const QString& iconPath)
{
    // The tile's arguments go to Exec as one single argument, whatever spaces they hold; empty
    // arguments add none.
    QStringList lines{
        QStringLiteral("[Desktop Entry]"),
        QStringLiteral("Type=Application"),
        QStringLiteral("Version=1.0"),
        QStringLiteral("Name=") + DesktopEntry::EscapeValue(tile.DisplayName),
        QStringLiteral("Exec=") + DesktopEntry::ExecValue(program, tile.Arguments.isEmpty() ? QStringList() : QStringList{tile.Arguments}),
    };
    if (!iconPath.isEmpty())
        lines << QStringLiteral("Icon=") + DesktopEntry::EscapeValue(iconPath);
    // The raw arguments are stored under their own key, so FindAllSecondaryTiles reads them back
    // without parsing Exec. The id key is what it compares with the file name.
    lines << QStringLiteral("Terminal=false") << QStringLiteral("StartupWMClass=vellix")
          << TileIdKey + u'=' + DesktopEntry::EscapeValue(tile.TileId)
          << ArgumentsKey + u'=' + DesktopEntry::EscapeValue(tile.Arguments);
    return lines.join(u'\n') + u'\n';
}

QCoro::Task<bool> DesktopTileService::RequestCreate(SecondaryTile tile, QRectF)
{
    CheckTileId(tile.TileId);
    if (tile.TileId == ApplicationTileId)
        throw Framework::Utils::ArgumentException("The application tile is not a secondary tile");
    const QString launcher = LauncherPath(tile.TileId);
    const QString contentFolder = _contentFolder;
    const QString program = _program;
    // Captures copies and not this, so the pool thread never touches the service's members.
    auto write = [launcher, contentFolder, tile, program] {
        // The icon comes first: its path goes into the launcher's text, and the tile counts as
        // existing once the launcher is written.
        const QString icon = IconFile(tile.Logo, contentFolder);
        WriteFile(launcher, LauncherText(tile, program, icon).toUtf8());
    };
    co_await ThreadHelper::RunOnPool(std::move(write));
    co_return true;
}

QCoro::Task<bool> DesktopTileService::RequestDelete(QString tileId, QRectF)
{
    const QString launcher = LauncherPath(tileId);
    const QString content = ContentFolder(tileId);
    auto remove = [launcher, content] {
        // Without a launcher there is no tile: the answer is false and the content folder is left
        // alone.
        if (!QFileInfo::exists(launcher))
            return false;
        // The launcher goes first because its presence defines the tile; if that fails, the
        // exception leaves the notifications untouched.
        if (!QFile::remove(launcher))
            throw IOException("Cannot remove " + launcher.toStdString());
        QDir(content).removeRecursively();
        return true;
    };
    co_return co_await ThreadHelper::RunOnPool(std::move(remove));
}

QCoro::Task<void> DesktopTileService::Clear(QString tileId)
{
    const QString folder = ContentFolder(tileId);
    co_await ThreadHelper::RunOnPool(&ClearFolder, folder);
}

void DesktopTileService::EnableNotificationQueue(const QString& tileId, bool enable)
{
    CheckTileId(tileId);
    // Only remembered here; files already on disk are not trimmed until the next Update.
    _queueEnabled.insert(tileId, enable);
}

QCoro::Task<void> DesktopTileService::Update(QString tileId, QString xml)
{
    const QString folder = ContentFolder(tileId);
    // Read before the hand-over, so the pool thread never uses the hash. A tile with no setting
    // has no queue, and each update replaces the one before.
    const bool queue = _queueEnabled.value(tileId, false);
    co_await ThreadHelper::RunOnPool(&AddNotification, folder, xml, queue);
}

QStringList DesktopTileService::Notifications(const QString& tileId) const
{
    QStringList notifications;
    // Returned oldest first; a file that can no longer be opened is left out.
    for (const QString& path : NotificationFiles(ContentFolder(tileId))) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            notifications << QString::fromUtf8(file.readAll());
    }
    return notifications;
}

} // namespace Quillbeck::Vellix::Platform
