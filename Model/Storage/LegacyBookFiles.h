#pragma once
#include "Model/Book.h"

#include <QString>
#include <QStringList>

namespace Quillbeck::Vellix::Model::Storage {

// The per-book files of earlier installations ("<id>.xml" in the local data folder), which
// the start-up migration moves into the database. Blocking; for the pool.
class LegacyBookFiles
{
public:
    // The ".xml" files of the folder whose names do not begin with "_" (which keeps the
    // library and settings files and temporary files out), in name order.
    static QStringList List(const QString& folder);
    // The book of one file; nothing when its root is marked nil. FileNotFoundException or
    // FormatException when it does not read.
    static BookPtr Read(const QString& path);
};

} // namespace Quillbeck::Vellix::Model::Storage
