/*
 * Splits a book's path into name and extension as plain text, without touching the disk, and maps
 * an extension to a book type.
 */
#include "Model/Storage/BookPaths.h"

#include "Framework/Utils/Exceptions.h"

namespace Quillbeck::Vellix::Model::Storage {

QString BookPaths::FileName(const QString& path)
{
    // The later of the two separators wins, so a mixed path such as "a/b\c.cbz" gives "c.cbz".
    // Both searches give -1 when there is no separator, and a path ending in one gives an empty
    // name.
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return cut < 0 ? path : path.mid(cut + 1);
}

QString BookPaths::FileNameWithoutExtension(const QString& path)
{
    const QString name = FileName(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

QString BookPaths::Extension(const QString& path)
{
    const QString name = FileName(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // "Vol." and "Vol" both give an empty text: a final dot with nothing after it is not an
    // extension.
    return dot < 0 || dot == name.size() - 1 ? QString() : name.mid(dot);
}

BookType BookPaths::BookTypeOfExtension(const QString& extension)
{
    if (extension.isEmpty())
        throw Framework::Utils::ArgumentException("extension can't be null or empty.");
    // The dot is part of the comparison, so ".CBZ" is accepted while "cbz" ends in the exception.
    const QString ext = extension.toLower();
    if (ext == u".cbr" || ext == u".rar")
        return BookType::Cbr;
    if (ext == u".cbz" || ext == u".zip")
        return BookType::Cbz;
    if (ext == u".cb7" || ext == u".7z")
        return BookType::Cb7;
    if (ext == u".cbt" || ext == u".tar")
        return BookType::Cbt;
    if (ext == u".pdf")
        return BookType::Pdf;
    if (ext == u".epub")
        return BookType::Epub;
    throw Framework::Utils::ArgumentException("extension is not a known type.");
}

} // namespace Quillbeck::Vellix::Model::Storage
