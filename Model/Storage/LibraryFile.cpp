/*
 * Turns the library into XML text and handles the file that stores it. Saving has two steps:
 * BuildText makes a self-contained string from the live objects, and Write later stores its UTF-8
 * bytes without touching those objects. Read goes the other way, through LegacyXmlReader, and
 * tells a file that cannot be accessed from one whose content does not parse; only the latter is
 * moved.
 */
#include "Model/Storage/LibraryFile.h"

#include "Framework/Utils/Exceptions.h"
#include "Framework/Utils/FileErrors.h"
#include "Model/Storage/AtomicFileWriter.h"
#include "Model/Storage/LegacyXmlReader.h"
#include "Model/Storage/XmlValueForms.h"

#include <QFile>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcLibraryFile, "vellix.storage.library")

namespace Quillbeck::Vellix::Model::Storage {

using namespace Framework::Utils;

namespace {

const QLatin1String kNewLine("\r\n");

// The result holds only hexadecimal digits and hyphens, so it goes into attributes without
// escaping.
QString Guid(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces);
}

} // namespace

QString LibraryFile::FormatStringForXml(const QString& s)
{
    return XmlValueForms::FormatStringForXml(s);
}

// Writes the shelf and, by recursion, all shelves below it before its own books. The shelves must
// form a tree: a shelf reachable from itself would make this recurse without end. A null shelf
// adds nothing, so null children drop out.
void LibraryFile::AppendShelf(QString& xml, const ShelfPtr& shelf)
{
    if (!shelf)
        return;
    xml += QLatin1String("<Shelf Id=\"") + Guid(shelf->Id) + QLatin1String("\" Name=\"") + FormatStringForXml(shelf->Name)
           + QLatin1String("\" BackgroundSourceId=\"") + Guid(shelf->BackgroundSourceId)
           + QLatin1String("\" IsCurrentlyReadingShelf=\"") + XmlValueForms::FormatBool(shelf->IsCurrentlyReadingShelf)
           // Accent colours need no escaping; escaping anyway keeps any other value readable.
           + QLatin1String("\" Color=\"") + FormatStringForXml(shelf->Color) + QLatin1String("\">") + kNewLine;
    // Shelves and Books are written as a start and end tag even when empty, unlike Folders in
    // BuildText, which shrinks to one self-closing tag.
    xml += QLatin1String("<Shelves>");
    for (const auto& child : shelf->Shelves)
        AppendShelf(xml, child);
    xml += QLatin1String("</Shelves><Books>");
    for (const auto& book : shelf->Books)
        if (book)
            xml += QLatin1String("<Book  Id=\"") + Guid(book->Id) + QLatin1String("\" />") + kNewLine;
    xml += QLatin1String("</Books></Shelf>");
}

QString LibraryFile::BuildText(const LibraryData& library)
{
    QString xml;
    // Only a starting size: ten folders reserve 1024 + 640 = 1664 characters. Shelves are not
    // counted, and the string grows as needed.
    xml.reserve(1024 + 64 * int(library.Folders.size()));
    xml += QLatin1String("<?xml version=\"1.0\" encoding=\"utf-8\"?>") + kNewLine;
    xml += QLatin1String("<Library xmlns:xsi=\"") + XmlValueForms::XsiNamespace + QLatin1String("\" xmlns:xsd=\"")
           + XmlValueForms::XsdNamespace + QLatin1String("\">") + kNewLine;
    if (library.Folders.empty()) {
        xml += QLatin1String("<Folders />");
    } else {
        xml += QLatin1String("<Folders>");
        for (const Folder& folder : library.Folders) {
            // An empty name marks a value outside the enumeration. Throwing here discards the
            // local string, so the caller gets no partial text.
            const QString type = ToString(folder.FolderType);
            if (type.isEmpty())
                throw ArgumentException(QStringLiteral("Instance validation error: '%1' is not a valid value for FolderType.")
                                            .arg(int(folder.FolderType))
                                            .toStdString());
            xml += QLatin1String("<Folder Id=\"") + Guid(folder.Id) + QLatin1String("\" FullPath=\"")
                   + FormatStringForXml(folder.FullPath) + QLatin1String("\" FriendlyPath=\"")
                   + FormatStringForXml(folder.FriendlyPath) + QLatin1String("\" FolderType=\"") + type
                   + QLatin1String("\" />") + kNewLine;
        }
        xml += QLatin1String("</Folders>");
    }
    AppendShelf(xml, library.Shelf);
    xml += QLatin1String("</Library>");
    return xml;
}

// The bytes must already be UTF-8, as the XML declaration in BuildText promises; nothing is
// converted here.
void LibraryFile::Write(const QString& folder, const QByteArray& utf8Text)
{
    AtomicFileWriter::Replace(folder, FileName, [&] { return utf8Text; });
}

std::optional<LibraryData> LibraryFile::Read(const QString& folder)
{
    const QString path = folder + u'/' + FileName;
    QByteArray bytes;
    {
        // The block closes the file before MoveAside runs, since some systems refuse to move an
        // open file.
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            FileErrors::Throw(file, QStringLiteral("cannot open the library file"));
        bytes = file.readAll();
        // readAll returns what it got even after an error. Without this check a cut-off read would
        // look like malformed XML, and an intact file would be moved aside.
        if (file.error() != QFileDevice::NoError)
            FileErrors::Throw(file, QStringLiteral("cannot read the library file"));
    }
    try {
        return LegacyXmlReader::ReadLibrary(bytes);
    } catch (const FormatException& e) {
        // Reached only for content that does not parse; failures to open or read leave the file in
        // place. The same exception then goes on to the caller.
        const QString aside = AtomicFileWriter::MoveAside(path);
        qCWarning(lcLibraryFile) << "the library file does not read:" << e.what() << "- kept as" << aside;
        throw;
    }
}

} // namespace Quillbeck::Vellix::Model::Storage
