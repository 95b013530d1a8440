/*
 * Classifies files by extension alone, without opening them. CustomPath takes the path apart, and
 * the lower-cased extension is looked up in lists that are split once from the constants in the
 * header.
 */
#include "Model/Helpers/ExtensionsHelper.h"

#include "Framework/Utils/Exceptions.h"
#include "Model/Helpers/CustomPath.h"

namespace Quillbeck::Vellix::Model::Helpers {

using Quillbeck::Framework::Utils::ArgumentException;

QStringList ExtensionsHelper::GetImageExtensions()
{
    static const QStringList list = QString::fromLatin1(_imageExtensions).split(QLatin1Char(';'));
    return list;
}

QStringList ExtensionsHelper::GetComicBookExtensions()
{
    static const QStringList list = QString::fromLatin1(_comicBookExtensions).split(QLatin1Char(';'));
    return list;
}

bool ExtensionsHelper::IsImage(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QString extension = CustomPath::GetExtension(path);
    if (extension.size() <= 1)
        return false;
    // A name that starts with a dot is not a page: ".cover.jpg" leaves ".cover", and "folder/.jpg"
    // leaves nothing.
    const QString name = CustomPath::ExtractFile(path, false);
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
        return false;
    return GetImageExtensions().contains(extension.toLower());
}

bool ExtensionsHelper::IsComicBook(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QString extension = CustomPath::GetExtension(path);
    if (extension.isEmpty())
        return false;
    return GetComicBookExtensions().contains(extension.toLower());
}

// The extension must carry its dot: ".CBZ" gives Cbz, while "cbz" throws. Each comic extension
// shares its type with the plain archive extension of the same format. Keep this in step with
// _comicBookExtensions: an extension added only there would pass IsComicBook and then throw here.
BookType ExtensionsHelper::GetBookType(const QString& extension)
{
    if (extension.isEmpty())
        throw ArgumentException("extension can't be null or empty.", "extension");
    const QString e = extension.toLower();
    if (e == QLatin1String(".cbr") || e == QLatin1String(".rar"))
        return BookType::Cbr;
    if (e == QLatin1String(".cbz") || e == QLatin1String(".zip"))
        return BookType::Cbz;
    if (e == QLatin1String(".cb7") || e == QLatin1String(".7z"))
        return BookType::Cb7;
    if (e == QLatin1String(".cbt") || e == QLatin1String(".tar"))
        return BookType::Cbt;
    if (e == QLatin1String(".pdf"))
        return BookType::Pdf;
    if (e == QLatin1String(".epub"))
        return BookType::Epub;
    throw ArgumentException("extension is not a known type.", "extension");
}

} // namespace Quillbeck::Vellix::Model::Helpers
