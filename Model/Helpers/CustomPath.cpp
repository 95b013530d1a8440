/*
 * Splits and compares paths as text, and decides whether a path lies on a network file system.
 * SetLibraryFolders stores the folder list in a table behind a mutex and returns the folders still
 * to be probed; SetNetworkState then records each answer. IsNetworkPath reads that table first and
 * asks the file system only for local paths outside the listed folders. Comparison and containment
 * both rest on Normalise, so they agree on what counts as the same path.
 */
#include "Model/Helpers/CustomPath.h"

#include "Framework/Utils/Exceptions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringList>

#include <mutex>
#include <optional>

#include <sys/statfs.h>

namespace Quillbeck::Vellix::Model::Helpers {

using Quillbeck::Framework::Utils::ArgumentException;

// Gives -1 when there is no separator, so that ExtractFile, which starts one past it, takes the
// whole text.
qsizetype CustomPath::LastSeparator(const QString& path)
{
    for (qsizetype i = path.size() - 1; i >= 0; --i)
        if (IsSeparator(path[i]))
            return i;
    return -1;
}

// The only character a POSIX path cannot hold; such a name came from outside and gets the
// plain text rules.
bool CustomPath::IsRefused(const QString& path)
{
    return path.contains(QChar(u'\0'));
}

QString CustomPath::GetExtension(const QString& path)
{
    if (path.isEmpty())
        return {};
    // The dot must come after the last separator: in "folder.d/file" the dot is at 6 and the
    // separator at 8, so there is no extension.
    const qsizetype sep = LastSeparator(path);
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // The two rule sets differ at the edges. Here a dot at index 0 gives nothing and a trailing
    // dot gives "."; below, ".gz" is its own extension and "name." has none.
    if (IsRefused(path)) {
        if (dot <= 0 || dot < sep)
            return {};
        return path.mid(dot);
    }
    if (dot < 0 || dot < sep || dot == path.size() - 1)
        return {};
    return path.mid(dot);
}

QString CustomPath::ExtractFile(const QString& path, bool withExtension)
{
    if (path.isEmpty())
        return {};
    QString name = path.mid(LastSeparator(path) + 1);
    if (!withExtension) {
        // Only the last extension goes: "file.tar.gz" becomes "file.tar", and ".gz" becomes empty.
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        if (dot >= 0)
            name.truncate(dot);
    }
    return name;
}

QString CustomPath::ExtractFolder(const QString& path)
{
    if (path.isEmpty())
        throw ArgumentException("path can't be null or empty", "path");
    const qsizetype sep = LastSeparator(path);
    return sep < 0 ? QString() : path.left(sep);
}

namespace {

// Shared by the UI thread and the pool, so the lock must be held for each access to the map.
struct LibraryFolderStates
{
    std::mutex lock;
    // Folder -> network or not; none while undecided.
    QHash<QString, std::optional<bool>> states;
};

LibraryFolderStates& FolderStates()
{
    static LibraryFolderStates states;
    return states;
}

} // namespace

QStringList CustomPath::SetLibraryFolders(const QStringList& folders)
{
    auto& table = FolderStates();
    std::lock_guard guard(table.lock);
    // The new table is built from the given list alone, so a folder that has left the list loses
    // its state and is undecided again if it returns. Keys are compared as exact text, so two
    // spellings of one folder are two entries.
    QHash<QString, std::optional<bool>> next;
    QStringList undecided;
    for (const QString& folder : folders) {
        if (folder.isEmpty() || next.contains(folder))
            continue;
        const auto state = table.states.value(folder);
        next.insert(folder, state);
        if (!state)
            undecided << folder;
    }
    table.states = std::move(next);
    return undecided;
}

void CustomPath::SetNetworkState(const QString& folder, bool isNetwork)
{
    auto& table = FolderStates();
    std::lock_guard guard(table.lock);
    // A probe can finish after its folder was taken off the list; its late answer must not bring
    // the folder back.
    if (table.states.contains(folder))
        table.states[folder] = isNetwork;
}

bool CustomPath::IsNetworkPath(const QString& path)
{
    if (path.isEmpty())
        return false;
    // These forms are recognised from the text alone, before the table or the file system is
    // asked.
    if (path.startsWith(QLatin1String("\\\\")) || path.contains(QLatin1String("://")))
        return true;
    if (!path.startsWith(QLatin1Char('/')) || IsRefused(path))
        return false;
    {
        // The command bars ask for every selected tile: a sleeping share must not be woken
        // on the main thread.
        auto& table = FolderStates();
        // Held until the answer is read, because `best` points at a key inside the map.
        std::lock_guard guard(table.lock);
        const QString* best = nullptr;
        for (auto it = table.states.cbegin(); it != table.states.cend(); ++it)
            if (IsInFolder(path, it.key()) && (!best || it.key().size() > best->size()))
                best = &it.key();
        // An undecided folder answers false here and does not fall through to the blocking probe.
        if (best)
            return table.states.value(*best).value_or(false);
    }
    return IsOnNetworkFileSystem(path);
}

namespace {

bool IsNetworkMagic(unsigned long type)
{
    switch (type) {
    case 0x6969UL:      // NFS
    case 0x517BUL:      // SMB
    case 0xFF534D42UL:  // CIFS
    case 0xFE534D42UL:  // SMB2
    case 0x5346414FUL:  // AFS
    case 0x00C36400UL:  // Ceph
    case 0x564CUL:     // NCP
        return true;
    default:
        return false;
    }
}

// FUSE hides what it mounts; the mount table names it ("fuse.sshfs").
bool IsNetworkFuseMount(const QString& path)
{
    QFile mounts(QStringLiteral("/proc/self/mounts"));
    if (!mounts.open(QIODevice::ReadOnly))
        return false;
    static const QStringList networkTypes = {QStringLiteral("fuse.sshfs"), QStringLiteral("fuse.rclone"),
                                             QStringLiteral("fuse.s3fs"), QStringLiteral("fuse.gvfsd-fuse"),
                                             QStringLiteral("fuse.glusterfs"), QStringLiteral("fuse.davfs")};
    QString bestMount;
    QString bestType;
    // The closing slash on both sides makes the prefix test respect component borders: "/mnt/nas"
    // does not match "/mnt/nas2/a".
    const QString target = path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
    for (const QByteArray& line : mounts.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        // A line holds the device, the mount point and the type in that order; the empty piece
        // after the last line break is dropped here.
        if (fields.size() < 3)
            continue;
        // Spaces in mount points are written as \040.
        QString mountPoint = QString::fromUtf8(fields[1]).replace(QLatin1String("\\040"), QLatin1String(" "));
        const QString prefix = mountPoint.endsWith(QLatin1Char('/')) ? mountPoint : mountPoint + QLatin1Char('/');
        // The deepest mount point wins. With equal length the later line wins, since a later mount
        // on the same point covers the earlier one.
        if (target.startsWith(prefix) && mountPoint.size() >= bestMount.size()) {
            bestMount = mountPoint;
            bestType = QString::fromUtf8(fields[2]);
        }
    }
    return networkTypes.contains(bestType);
}

} // namespace

bool CustomPath::IsOnNetworkFileSystem(const QString& path)
{
    // A book that is not there yet still lives where its nearest existing folder lives.
    QString probe = QDir::cleanPath(path);
    // Climbs one parent at a time, for example from "/mnt/nas/new/a.cbz" to "/mnt/nas/new" and
    // then "/mnt/nas". A path that is its own parent ends the loop with an empty probe.
    while (!probe.isEmpty() && !QFileInfo::exists(probe))
        probe = QFileInfo(probe).path() == probe ? QString() : QFileInfo(probe).path();
    if (probe.isEmpty())
        return false;
    struct statfs info {};
    if (::statfs(QFile::encodeName(probe).constData(), &info) != 0)
        return false;
    const auto type = static_cast<unsigned long>(info.f_type);
    if (IsNetworkMagic(type))
        return true;
    // The mount table lists real paths, so symbolic links are resolved before the comparison.
    return type == 0x65735546UL && IsNetworkFuseMount(QFileInfo(probe).canonicalFilePath());
}

namespace {

struct NormalisedPath
{
    bool rooted = false;
    QStringList components;
    bool operator==(const NormalisedPath&) const = default;
};

// Reads the path once, closing a component at each separator. "/a/./b/../c" is rooted with the
// components "a" and "c": "." is dropped and ".." removes "b". Surrounding white space is trimmed
// first.
NormalisedPath Normalise(const QString& path)
{
    NormalisedPath result;
    const QString trimmed = path.trimmed();
    result.rooted = !trimmed.isEmpty() && CustomPath::IsSeparator(trimmed[0]);
    QString part;
    // Doubled separators arrive here as an empty part. A ".." that has nothing to remove is kept
    // in a relative path, so "../../x" keeps all three components.
    auto flush = [&] {
        if (part.isEmpty() || part == QLatin1String(".")) {
        } else if (part == QLatin1String("..") && !result.components.isEmpty()
                   && result.components.last() != QLatin1String("..")) {
            result.components.removeLast();
        } else if (part == QLatin1String("..") && result.rooted) {
            // Above the root is the root.
        } else {
            result.components.append(part);
        }
        part.clear();
    };
    for (QChar c : trimmed) {
        if (CustomPath::IsSeparator(c))
            flush();
        else
            part.append(c);
    }
    // The last component has no separator after it unless the path ends with one.
    flush();
    return result;
}

} // namespace

bool CustomPath::PathsAreEqual(const QString& p1, const QString& p2)
{
    // Without this test an empty path would equal ".", as both normalise to no components.
    if (p1.isEmpty() || p2.isEmpty())
        return p1.isEmpty() && p2.isEmpty();
    return Normalise(p1) == Normalise(p2);
}

std::optional<QString> CustomPath::RelativePath(const QString& path, const QString& folder)
{
    if (path.isEmpty() || folder.isEmpty())
        return std::nullopt;
    const NormalisedPath inner = Normalise(path);
    const NormalisedPath outer = Normalise(folder);
    // The size test also keeps the loop below from indexing past the end of `inner`.
    if (inner.rooted != outer.rooted || inner.components.size() < outer.components.size())
        return std::nullopt;
    // Whole components are compared, so "/library/x" is not in "/lib".
    for (qsizetype i = 0; i < outer.components.size(); ++i)
        if (inner.components[i] != outer.components[i])
            return std::nullopt;
    // A relative folder path that climbs ("../x") cannot hold anything safely.
    if (outer.components.contains(QStringLiteral("..")))
        return std::nullopt;
    // For the folder itself this is an empty text inside a filled optional, which IsInFolder still
    // reads as true.
    return inner.components.mid(outer.components.size()).join(QLatin1Char('/'));
}

bool CustomPath::IsInFolder(const QString& path, const QString& folder)
{
    return RelativePath(path, folder).has_value();
}

} // namespace Quillbeck::Vellix::Model::Helpers
