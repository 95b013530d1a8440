#pragma once
#include "Model/BookType.h"

#include <QString>

namespace Quillbeck::Vellix::Model::Storage {

// Name parts of a book's path. Paths may use "/" (local, cloud) or "\" (network shares).
class BookPaths
{
public:
    // The last path component, extension included.
    static QString FileName(const QString& path);
    // The last path component without its last extension ("Vol.1" gives "Vol").
    static QString FileNameWithoutExtension(const QString& path);
    // The extension of the last component with its dot (".cbz"), or an empty text.
    static QString Extension(const QString& path);
    // Book type of an extension such as ".CBZ"; fails with ArgumentException otherwise.
    static BookType BookTypeOfExtension(const QString& extension);
};

} // namespace Quillbeck::Vellix::Model::Storage
