#pragma once
#include "Model/BookType.h"

#include <QString>
#include <QStringList>

namespace Quillbeck::Vellix::Model::Helpers {

// Which file names are pages and which are books, and the book type of an extension.
class ExtensionsHelper
{
public:
    static bool IsImage(const QString& path);
    static bool IsComicBook(const QString& path);
    // ".jpg" first, then ".jpeg", ".png", ".gif", ".bmp", ".webp".
    static QStringList GetImageExtensions();
    // ".cbr" first, then ".cbz", ".rar", ".zip", ".pdf", ".epub", ".7z", ".cb7", ".tar", ".cbt".
    static QStringList GetComicBookExtensions();
    // Case-insensitive; throws ArgumentException ("extension can't be null or empty." or
    // "extension is not a known type.", argument "extension").
    static BookType GetBookType(const QString& extension);

private:
    static constexpr const char* _imageExtensions = ".jpg;.jpeg;.png;.gif;.bmp;.webp";
    static constexpr const char* _comicBookExtensions = ".cbr;.cbz;.rar;.zip;.pdf;.epub;.7z;.cb7;.tar;.cbt";
};

} // namespace Quillbeck::Vellix::Model::Helpers
