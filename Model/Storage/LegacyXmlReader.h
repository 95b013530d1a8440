#pragma once
#include "Model/Book.h"
#include "Model/Folder.h"
#include "Model/Settings.h"
#include "Model/Shelf.h"
#include "Model/SmartViews/SmartView.h"
#include "Model/Storage/LibraryData.h"

#include <QByteArray>
#include <QIODevice>

#include <optional>

class QXmlStreamReader;

namespace Quillbeck::Vellix::Model::Storage {

class XmlCursor;

// Reads the XML files ("_library.xml", "_settings.xml" and the per-book files of earlier
// installations) into records. Elements may come in any order; the first occurrence of a
// member counts; unknown elements and attributes are skipped. Every failure (not well-formed,
// wrong root, wrong xsi:type, a value that does not read) throws FormatException naming the
// line and column, and nothing partial is returned. Stateless: any thread may call it; the
// records it returns are new and held by no one else.
class LegacyXmlReader
{
public:
    // Nothing when the root element is marked nil.
    static std::optional<LibraryData> ReadLibrary(QIODevice& input);
    static std::optional<Settings> ReadSettings(QIODevice& input);
    static BookPtr ReadBook(QIODevice& input);

    static std::optional<LibraryData> ReadLibrary(const QByteArray& document);
    static std::optional<Settings> ReadSettings(const QByteArray& document);
    static BookPtr ReadBook(const QByteArray& document);

    static ShelfPtr ReadShelf(XmlCursor& cursor);
    static Folder ReadFolder(XmlCursor& cursor);
    static SmartViews::SmartView ReadSmartView(XmlCursor& cursor);
    static BookPtr ReadBookElement(XmlCursor& cursor);
    static void ReadSettingsElement(XmlCursor& cursor, Settings& settings);
    static LibraryData ReadLibraryElement(XmlCursor& cursor);
};

} // namespace Quillbeck::Vellix::Model::Storage
