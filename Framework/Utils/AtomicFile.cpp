/*
 * Replaces files as a whole by filling a temporary neighbour and renaming it over the target. The
 * streaming Write does the work; the byte-array Write and Replace only supply its fill function.
 * The order is fixed: fill, flush, optional fsync, close, rename, then the optional folder sync.
 * Errors from Qt calls go through FileErrors and those from system calls through ThrowErrno, so
 * callers see the same exception types.
 */
#include "Framework/Utils/AtomicFile.h"

#include "Framework/Utils/Exceptions.h"
#include "Framework/Utils/FileErrors.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace Quillbeck::Framework::Utils {

namespace {

// The two specific types derive from IOException, so a caller that catches IOException gets all
// three.
[[noreturn]] void ThrowErrno(int err, const QString& what, const QString& path)
{
    const std::string text = (what + QStringLiteral(": ") + path + QStringLiteral(" (")
                              + QString::fromLocal8Bit(std::strerror(err)) + u')')
                                 .toStdString();
    if (err == ENOENT || err == ENOTDIR)
        throw FileNotFoundException(text);
    if (err == EACCES || err == EPERM || err == EROFS)
        throw UnauthorizedAccessException(text);
    throw IOException(text);
}

QString FolderOf(const QString& path)
{
    const QFileInfo info(path);
    return info.absolutePath();
}

// Best effort: by now the target has its new content, so a folder that cannot be opened is passed
// over.
void SyncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    // Some file systems cannot sync a folder (EINVAL); the rename itself has happened.
    ::fsync(fd);
    ::close(fd);
}

} // namespace

void AtomicFile::Write(const QString& path, const QByteArray& bytes, Durability durability)
{
    Write(
        path,
        [&bytes](QFileDevice& file) {
            // A short write counts as a failure just like -1, so a truncated file is never renamed
            // into place.
            if (file.write(bytes) != bytes.size())
                FileErrors::Throw(file, QStringLiteral("cannot write the temporary file"));
        },
        durability);
}

void AtomicFile::Write(const QString& path, const std::function<void(QFileDevice&)>& fill, Durability durability)
{
    const bool synced = durability == Durability::Synced;
    const QString folder = FolderOf(path);
    // The temporary file sits in the target's folder because rename(2) does not work across file
    // systems.
    const QString temporary = folder + QStringLiteral("/_") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QFile file(temporary);
    // NewOnly refuses an existing file, so nothing is overwritten. The open stays outside the try
    // block, as a failure here leaves no file of ours to remove.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        FileErrors::Throw(file, QStringLiteral("cannot create the temporary file"));
    try {
        fill(file);
        // fsync covers only what the system already has, so QFile's own buffer must be emptied
        // first.
        if (!file.flush())
            FileErrors::Throw(file, QStringLiteral("cannot write the temporary file"));
        if (synced && ::fsync(file.handle()) != 0)
            ThrowErrno(errno, QStringLiteral("cannot flush the temporary file"), temporary);
        file.close();
        // close() returns nothing; a failure in it shows only in error(), which must be looked at
        // before the rename.
        if (file.error() != QFileDevice::NoError)
            FileErrors::Throw(file, QStringLiteral("cannot write the temporary file"));
        // rename(2) replaces the target in one step; QFile::rename refuses an existing one.
        if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) != 0)
            ThrowErrno(errno, QStringLiteral("cannot replace the file"), path);
    } catch (...) {
        file.close();
        QFile::remove(temporary);
        throw;
    }
    if (synced)
        SyncFolder(folder);
}

// Uses the default durability, Synced. An exception from `build` takes the same clean-up path as a
// failed write.
void AtomicFile::Replace(const QString& folder, const QString& fileName, const std::function<QByteArray()>& build)
{
    Write(folder + u'/' + fileName, [&build](QFileDevice& file) {
        const QByteArray bytes = build();
        if (file.write(bytes) != bytes.size())
            FileErrors::Throw(file, QStringLiteral("cannot write the temporary file"));
    });
}

// Matches the lower-case form that QUuid writes without braces, so "_settings.xml" is not taken
// for a temporary file.
bool AtomicFile::IsTemporaryName(const QString& fileName)
{
    static const QRegularExpression pattern(
        QStringLiteral("^_[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
    return pattern.match(fileName).hasMatch();
}

// The name is split at its last dot, so "a.b.xml" keeps "a.b" before the inserted mark and ".xml"
// at the end.
QString AtomicFile::MoveAside(const QString& path)
{
    const QFileInfo info(path);
    const QString aside = info.absolutePath() + u'/' + info.completeBaseName() + QStringLiteral(".unreadable-")
                          + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmsszzz")) + u'.'
                          + info.suffix();
    if (std::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) != 0)
        return QString();
    return aside;
}

} // namespace Quillbeck::Framework::Utils
