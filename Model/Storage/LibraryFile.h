#pragma once
#include "Model/Storage/LibraryData.h"

#include <QByteArray>
#include <QString>

namespace Quillbeck::Vellix::Model::Storage {

// "_library.xml": the library folders and the shelf tree, books by Id only. The text is
// built here by hand (CR LF, "<Book  Id", no final line break) and read back with
// LegacyXmlReader.
class LibraryFile
{
public:
    static inline const QString FileName = QStringLiteral("_library.xml");

    // Builds the whole text. Main thread: it walks the live shelf tree. Throws
    // ArgumentException for a folder type outside its members.
    static QString BuildText(const LibraryData& library);
    static void AppendShelf(QString& xml, const ShelfPtr& shelf);
    // An attribute value: the five entities, CR/LF/TAB as references, characters that
    // XML 1.0 cannot carry replaced by U+FFFD.
    static QString FormatStringForXml(const QString& s);

    // Blocking; for the pool.
    static void Write(const QString& folder, const QByteArray& utf8Text);
    // Fails with FileNotFoundException when missing and FormatException when it does not
    // read; an unreadable file is first moved aside, so it is never overwritten.
    static std::optional<LibraryData> Read(const QString& folder);
};

} // namespace Quillbeck::Vellix::Model::Storage
