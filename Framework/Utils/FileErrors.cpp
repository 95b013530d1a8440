/*
 * Turns a failed file operation into the matching exception type, with the path in its message.
 * Both overloads read errno, so call them straight after the failure, before another system call
 * changes it.
 */
#include "Framework/Utils/FileErrors.h"

#include "Framework/Utils/Exceptions.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>

namespace Quillbeck::Framework::Utils {

namespace {
std::string Message(const QString& what, const QString& path, const QString& detail)
{
    QString text = what + QStringLiteral(": ") + path;
    if (!detail.isEmpty())
        text += QStringLiteral(" (") + detail + QLatin1Char(')');
    return text.toStdString();
}
} // namespace

void FileErrors::Throw(const QFileDevice& file, const QString& what)
{
    // Saved first, because the file checks below may overwrite errno.
    const int err = errno;
    const QString path = file.fileName();
    const QString detail = file.errorString();
    const QFileInfo info(path);
    // A missing file alone is not enough: either the open failed or the folder is gone too.
    if (!info.exists() && (file.error() == QFileDevice::OpenError || !info.dir().exists()))
        throw FileNotFoundException(Message(what, path, detail));
    if (file.error() == QFileDevice::PermissionsError
        || (file.error() == QFileDevice::OpenError && (err == EACCES || err == EPERM)))
        throw UnauthorizedAccessException(Message(what, path, detail));
    throw IOException(Message(what, path, detail));
}

void FileErrors::Throw(const QString& path, const QString& what)
{
    const int err = errno;
    const QFileInfo info(path);
    // exists() follows links, so a link whose target is missing needs the second test to avoid
    // being reported as not found.
    if (!info.exists() && !info.isSymLink())
        throw FileNotFoundException(Message(what, path, {}));
    if (err == EACCES || err == EPERM)
        throw UnauthorizedAccessException(Message(what, path, {}));
    throw IOException(Message(what, path, {}));
}

} // namespace Quillbeck::Framework::Utils
