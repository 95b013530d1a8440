/*
 * Finds the XML book files of a folder and reads one of them into a book through LegacyXmlReader.
 */
#include "Model/Storage/LegacyBookFiles.h"

#include "Framework/Utils/FileErrors.h"
#include "Model/Storage/LegacyXmlReader.h"

#include <QDir>
#include <QFile>

namespace Quillbeck::Vellix::Model::Storage {

using Framework::Utils::FileErrors;

QStringList LegacyBookFiles::List(const QString& folder)
{
    QStringList files;
    const QDir dir(folder);
    // entryList gives bare names, so each is joined to the folder again; a folder that does not
    // exist gives an empty list.
    for (const QString& name : dir.entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name))
        if (!name.startsWith(u'_'))
            files.append(dir.filePath(name));
    return files;
}

BookPtr LegacyBookFiles::Read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        FileErrors::Throw(file, QStringLiteral("cannot open the book file"));
    return LegacyXmlReader::ReadBook(file);
}

} // namespace Quillbeck::Vellix::Model::Storage
