/*
 * Gives parsers their disposal and cancellation checks and a file read with a size limit.
 */
#include "Model/Parsers/ParserSupport.h"

#include "Framework/Utils/Exceptions.h"
#include "Framework/Utils/FileErrors.h"

#include <QFile>

#include <algorithm>
#include <string>

namespace Quillbeck::Vellix::Model::Parsers {

using namespace Quillbeck::Framework::Utils;

void ParserLifetime::ThrowIfCancelled(const PageRequest* request) const
{
    // Without a request only disposal counts. Disposal ends a running task as cancelled, while
    // ThrowIfDisposed reports a new call as misuse.
    if (IsDisposed() || (request && request->IsCancelled()))
        throw OperationCanceledException();
}

void ParserLifetime::ThrowIfDisposed(const char* operation) const
{
    if (IsDisposed())
        throw InvalidOperationException(std::string(operation) + " called on a disposed parser");
}

QByteArray ParserSupport::ReadFile(const QString& path, qint64 maxBytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        FileErrors::Throw(file, QStringLiteral("cannot open the page"));
    const qint64 size = file.size();
    if (size > maxBytes)
        throw FormatException("the image file is larger than " + std::to_string(maxBytes) + " bytes: "
                              + path.toStdString());
    // Asks for one byte more than expected, to notice a file that grew after size() was taken:
    // with a limit of 100 and a size of 100 it asks for 101, and getting them fails the check
    // below.
    QByteArray bytes = file.read(std::min(maxBytes, size) + 1);
    // An empty file is no error: only a device error makes a null result fail.
    if (bytes.isNull() && file.error() != QFileDevice::NoError)
        FileErrors::Throw(file, QStringLiteral("cannot read the page"));
    if (bytes.size() > maxBytes)
        throw FormatException("the image file is larger than " + std::to_string(maxBytes) + " bytes: "
                              + path.toStdString());
    return bytes;
}

} // namespace Quillbeck::Vellix::Model::Parsers
