/*
 * Writes a file by building its whole content in a uniquely named neighbour, forcing that to disk
 * and renaming it over the target, so a reader finds either the old content or all of the new. A
 * failure before the rename throws and leaves the target as it was. A second routine renames a
 * file to a time-stamped name beside it, freeing the original path.
 */
#include "Model/Storage/AtomicFileWriter.h"

#include "Framework/Utils/Exceptions.h"
#include "Framework/Utils/FileErrors.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace Quillbeck::Vellix::Model::Storage {

using Framework::Utils::FileErrors;
using Framework::Utils::IOException;

void AtomicFileWriter::Replace(const QString& folder, const QString& fileName, const std::function<QByteArray()>& build)
{
    // Kept in the target's own folder because rename(2) cannot cross file systems.
    const QString temporary = folder + QStringLiteral("/_") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString target = folder + u'/' + fileName;
    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        FileErrors::Throw(file, QStringLiteral("cannot create the temporary file"));
    const QByteArray bytes = build();
    if (file.write(bytes) != bytes.size() || !file.flush())
        FileErrors::Throw(file, QStringLiteral("cannot write the temporary file"));
    // flush() only hands Qt's buffer to the kernel. Without fsync before the rename, a power loss
    // could leave the target's name on incomplete data.
    if (::fsync(file.handle()) != 0)
        throw IOException(("Cannot flush " + temporary + ": " + QString::fromLocal8Bit(std::strerror(errno))).toStdString());
    file.close();
    // rename(2) replaces the target atomically; QFile::rename would refuse an existing one.
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()) != 0)
        throw IOException(("Cannot replace " + target + ": " + QString::fromLocal8Bit(std::strerror(errno))).toStdString());
    // The rename is durable once the folder's entry is on disk too.
    const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

QString AtomicFileWriter::MoveAside(const QString& path)
{
    const QFileInfo info(path);
    // completeBaseName() cuts at the last dot only, so library.v2.json becomes
    // library.v2.unreadable-, the local time to the millisecond, then .json.
    const QString aside = info.absolutePath() + u'/' + info.completeBaseName() + QStringLiteral(".unreadable-")
                          + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmsszzz")) + u'.'
                          + info.suffix();
    if (std::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) != 0)
        return QString();
    return aside;
}

} // namespace Quillbeck::Vellix::Model::Storage
