#pragma once
#include <QFileDevice>
#include <QString>

namespace Quillbeck::Framework::Utils {

// Turns a failed file operation into the exception kind callers test: FileNotFoundException
// for a missing file or folder, UnauthorizedAccessException for a denied one, IOException
// otherwise.
class FileErrors
{
public:
    [[noreturn]] static void Throw(const QFileDevice& file, const QString& what);
    [[noreturn]] static void Throw(const QString& path, const QString& what);
};

} // namespace Quillbeck::Framework::Utils
