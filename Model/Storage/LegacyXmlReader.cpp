/*
 * Turns the XML documents of a library, its settings or a single book into model objects.
 * ReadDocument opens a document and checks its root, then hands one XmlCursor to an element
 * reader, which passes it on to nested readers. Because they share that cursor, each reader must
 * use up its element, by taking its text, skipping it or walking its children, before the next
 * NextChild. Unknown members are skipped and missing ones keep the defaults of the model type.
 * Folders keep their members in attributes, books and settings mostly in child elements, and
 * shelves in both.
 */
#include "Model/Storage/LegacyXmlReader.h"

#include "Model/Storage/XmlCursor.h"
#include "Model/Storage/XmlValueForms.h"

#include <QXmlStreamReader>

#include <vector>

namespace Quillbeck::Vellix::Model::Storage {

namespace {

using SmartViews::SmartView;
using SmartViews::SmartViewType;

// Reads each member on its first occurrence only.
class Seen
{
public:
    // True the first time a name is given, which also records it; false on each repeat. The
    // comparison is case-sensitive and linear, which is enough for the few dozen members of an
    // element.
    bool First(QStringView name)
    {
        for (const QString& seen : _names)
            if (seen == name)
                return false;
        // Copied, because the view may point into the reader's buffer, which changes as the cursor
        // moves on.
        _names.push_back(name.toString());
        return true;
    }

private:
    std::vector<QString> _names;
};

// Converts text that has already been fetched, so it serves attribute values as well as element
// content. ReadBool below is the form that takes the text from the cursor first; Int and Guid are
// paired with their readers in the same way.
bool Bool(XmlCursor& c, QStringView text)
{
    return c.Parse([&] { return XmlValueForms::ParseBool(text); });
}
int32_t Int(XmlCursor& c, QStringView text)
{
    return c.Parse([&] { return XmlValueForms::ParseInt32(text); });
}
QUuid Guid(XmlCursor& c, QStringView text)
{
    return c.Parse([&] { return XmlValueForms::ParseGuid(text); });
}

// Member values read from an element's content.
bool ReadBool(XmlCursor& c)
{
    const QString text = c.Text();
    return Bool(c, text);
}
int32_t ReadInt(XmlCursor& c)
{
    const QString text = c.Text();
    return Int(c, text);
}
QUuid ReadGuid(XmlCursor& c)
{
    const QString text = c.Text();
    return Guid(c, text);
}
double ReadDouble(XmlCursor& c)
{
    const QString text = c.Text();
    return c.Parse([&] { return XmlValueForms::ParseDouble(text); });
}
QDateTime ReadDate(XmlCursor& c)
{
    const QString text = c.Text();
    return c.Parse([&] { return XmlValueForms::ParseDateTime(text); });
}
// Keeps three cases apart: a nil element gives a null string, an empty element an empty one, and
// other elements their text.
QString ReadText(XmlCursor& c)
{
    if (c.IsNil()) {
        c.Skip();
        return QString();
    }
    QString text = c.Text();
    if (text.isNull())
        text = QStringLiteral(""); // an empty element is an empty text, not a missing one
    return text;
}
template <typename T, typename F>
std::optional<T> ReadNullable(XmlCursor& c, F&& read)
{
    // Tested before the read, since a nil element has no value to convert. It is skipped here so
    // that the cursor still moves past it.
    if (c.IsNil()) {
        c.Skip();
        return std::nullopt;
    }
    return read(c);
}
template <typename E, typename P>
E ReadEnum(XmlCursor& c, P&& tryParse, const char* typeName)
{
    // The value is parsed by the enum's own function, and typeName appears only in the message.
    // That message quotes at most 64 characters, so damaged content cannot swell it.
    const QString text = c.Text();
    E value{};
    if (!tryParse(text, value))
        c.Fail(QStringLiteral("Instance validation error: '%1' is not a valid value for %2.")
                   .arg(text.left(64), QLatin1String(typeName)));
    return value;
}
// Does the work of ReadEnum for text that came from an attribute. Calling c.Text() here would take
// the element's content in place of the attribute's value.
template <typename E, typename P>
E AttributeEnum(XmlCursor& c, const QString& text, P&& tryParse, const char* typeName)
{
    E value{};
    if (!tryParse(text, value))
        c.Fail(QStringLiteral("Instance validation error: '%1' is not a valid value for %2.")
                   .arg(text.left(64), QLatin1String(typeName)));
    return value;
}

// The items of one list container: elements named `item` that are not marked nil.
template <typename F>
void ReadList(XmlCursor& c, QStringView arrayType, QStringView item, F&& readItem)
{
    // readItem is called with the cursor on an item and must use it up. Nil items and elements of
    // other names are skipped without leaving a gap: of Book, nil Book and Book, two are read. A
    // nil container adds nothing.
    c.CheckType(arrayType);
    if (c.IsNil()) {
        c.Skip();
        return;
    }
    while (c.NextChild()) {
        if (c.Name() == item && !c.IsNil())
            readItem();
        else
            c.Skip();
    }
}

// R is the type handed to the caller and nothing is its value for a nil root: nullopt for
// libraries and settings, a null pointer for books.
template <typename R>
R ReadDocument(const QByteArray& document, QStringView root, R (*readRoot)(XmlCursor&), R nothing)
{
    QXmlStreamReader reader(document);
    XmlCursor cursor(reader);
    cursor.EnterRoot(root);
    if (cursor.IsNil()) {
        cursor.Skip();
        // The document is finished on this path as well as after a normal read, in both cases only
        // once the root has been used up.
        cursor.FinishDocument();
        return nothing;
    }
    R result = readRoot(cursor);
    cursor.FinishDocument();
    return result;
}

QByteArray ReadAll(QIODevice& input)
{
    // Takes the whole content into memory from a device that the caller has already opened, as
    // LegacyBookFiles::Read does.
    return input.readAll();
}

} // namespace

Folder LegacyXmlReader::ReadFolder(XmlCursor& c)
{
    c.CheckType(u"Folder");
    Folder folder;
    // Attributes that are not named here are ignored, and members without an attribute keep the
    // default that Folder gives them.
    c.ForEachAttribute([&](QStringView name, QStringView value) {
        if (name == u"Id")
            folder.Id = Guid(c, value);
        else if (name == u"FullPath")
            folder.FullPath = value.toString();
        else if (name == u"FriendlyPath")
            folder.FriendlyPath = value.toString();
        else if (name == u"FolderType")
            folder.FolderType = AttributeEnum<FolderType>(c, value.toString(), TryParseFolderType, "FolderType");
    });
    // The members are all attributes, but the element must still be left behind, with whatever it
    // contains, or the list loop would not reach the next folder.
    c.Skip();
    return folder;
}

// Calls itself for the shelves nested under Shelves, so the depth of recursion follows the nesting
// in the document. The simple members come from attributes, and these are read before the first
// child moves the cursor.
ShelfPtr LegacyXmlReader::ReadShelf(XmlCursor& c)
{
    c.CheckType(u"Shelf");
    auto shelf = std::make_shared<Shelf>();
    c.ForEachAttribute([&](QStringView name, QStringView value) {
        if (name == u"Id")
            shelf->Id = Guid(c, value);
        else if (name == u"Name")
            shelf->Name = value.toString();
        else if (name == u"BackgroundSourceId")
            shelf->BackgroundSourceId = Guid(c, value);
        else if (name == u"Color")
            shelf->Color = value.toString();
        else if (name == u"IsCurrentlyReadingShelf")
            shelf->IsCurrentlyReadingShelf = Bool(c, value);
    });
    // Repeated containers are not filtered as in ReadBookElement: a second Books element adds its
    // books to those of the first.
    while (c.NextChild()) {
        const QStringView name = c.Name();
        if (name == u"Shelves")
            ReadList(c, u"ArrayOfShelf", u"Shelf", [&] { shelf->Shelves.push_back(ReadShelf(c)); });
        else if (name == u"Books")
            ReadList(c, u"ArrayOfBook", u"Book", [&] { shelf->Books.push_back(ReadBookElement(c)); });
        else
            c.Skip();
    }
    return shelf;
}

LibraryData LegacyXmlReader::ReadLibraryElement(XmlCursor& c)
{
    c.CheckType(u"Library");
    LibraryData library;
    while (c.NextChild()) {
        const QStringView name = c.Name();
        // The first Shelf element becomes the root shelf, and later ones fall through to the skip.
        // Folders from several containers are collected in one list.
        if (name == u"Folders")
            ReadList(c, u"ArrayOfFolder", u"Folder", [&] { library.Folders.push_back(ReadFolder(c)); });
        else if (name == u"Shelf" && !library.Shelf)
            library.Shelf = ReadShelf(c);
        else
            c.Skip();
    }
    // A library without a shelf gets an empty one, so callers can use library.Shelf without a null
    // check.
    if (!library.Shelf)
        library.Shelf = std::make_shared<Shelf>();
    return library;
}

BookPtr LegacyXmlReader::ReadBookElement(XmlCursor& c)
{
    c.CheckType(u"Book");
    auto book = std::make_shared<Book>();
    // Id is the only member kept as an attribute; the others are child elements, accepted in any
    // order.
    c.ForEachAttribute([&](QStringView name, QStringView value) {
        if (name == u"Id")
            book->Id = Guid(c, value);
    });
    Seen seen;
    while (c.NextChild()) {
        const QStringView name = c.Name();
        // The first occurrence wins: with CurrentPage given as 5 and then as 9, the book stays on
        // 5 and the second element is skipped. A name is recorded before its value is read, so a
        // nil first occurrence counts too.
        if (name.isEmpty() || !seen.First(name)) {
            c.Skip();
            continue;
        }
        Book& b = *book;
        // Exactly one branch runs for an element, and each uses it up. Name is a view and is
        // compared only before a reader moves the cursor. ReadNullable is for members where nil is
        // a meaningful state, such as a book that has no DateLastRead. A new member needs the
        // reader that fits its type and a place before the final skip.
        if (name == u"DateCreate") b.DateCreate = ReadDate(c);
        else if (name == u"DateLastRead") b.DateLastRead = ReadNullable<QDateTime>(c, ReadDate);
        else if (name == u"FileName") b.FileName = ReadText(c);
        else if (name == u"FriendlyName") b.FriendlyName = ReadText(c);
        else if (name == u"FullPath") b.FullPath = ReadText(c);
        else if (name == u"CurrentPage") b.CurrentPage = ReadInt(c);
        else if (name == u"PageCount") b.PageCount = ReadInt(c);
        else if (name == u"IsMangaSet") b.IsMangaSet = ReadBool(c);
        else if (name == u"IsManga") b.IsManga = ReadBool(c);
        else if (name == u"ScrollOffsetX") b.ScrollOffsetX = ReadDouble(c);
        else if (name == u"ScrollOffsetY") b.ScrollOffsetY = ReadDouble(c);
        else if (name == u"Color") b.Color = ReadText(c);
        else if (name == u"FolderId") b.FolderId = ReadGuid(c);
        else if (name == u"Status") b.SetStatus(ReadEnum<BookStatus>(c, TryParseBookStatus, "BookStatus"));
        else if (name == u"Type") b.Type = ReadEnum<BookType>(c, TryParseBookType, "BookType");
        else if (name == u"HasThumbnail") b.HasThumbnail = ReadBool(c);
        else if (name == u"HasLargeThumbnail") b.HasLargeThumbnail = ReadBool(c);
        else if (name == u"HasWideThumbnail") b.HasWideThumbnail = ReadBool(c);
        else if (name == u"FailedThumbnailCount") b.FailedThumbnailCount = ReadInt(c);
        else if (name == u"IsPortrait") b.IsPortrait = ReadBool(c);
        else if (name == u"IsRemote") b.IsRemote = ReadBool(c);
        else if (name == u"IsDownloading") b.IsDownloading = ReadBool(c);
        else if (name == u"IsDownloaded") b.IsDownloaded = ReadBool(c);
        else if (name == u"FolderType") b.FolderType = ReadEnum<FolderType>(c, TryParseFolderType, "FolderType");
        else if (name == u"IsCopiedLocally") b.IsCopiedLocally = ReadBool(c);
        else if (name == u"IsFavorite") b.IsFavorite = ReadBool(c);
        else if (name == u"IsHidden") b.IsHidden = ReadBool(c);
        else if (name == u"IsAvailableInKidsCorner") b.IsAvailableInKidsCorner = ReadBool(c);
        else if (name == u"LocalSaveDate") b.LocalSaveDate = ReadNullable<QDateTime>(c, ReadDate);
        else if (name == u"SyncSize") b.SyncSize = ReadNullable<int32_t>(c, ReadInt);
        else c.Skip();
    }
    return book;
}

SmartViews::SmartView LegacyXmlReader::ReadSmartView(XmlCursor& c)
{
    c.CheckType(u"SmartView");
    SmartView view;
    Seen seen;
    while (c.NextChild()) {
        const QStringView name = c.Name();
        if (name.isEmpty() || !seen.First(name)) {
            c.Skip();
        } else if (name == u"Argument") {
            // The argument is taken only when the element declares the schema type string and is
            // not nil. With another type, or none, it is skipped and view.Argument keeps its
            // default.
            if (c.HasSchemaType(u"string") && !c.IsNil()) {
                QString text = c.Text();
                // As in ReadText, an empty element becomes an empty string and not a null one, so
                // an empty argument stays distinct from a missing one.
                view.Argument = text.isNull() ? QStringLiteral("") : text;
            } else {
                c.Skip();
            }
        } else if (name == u"ViewType") {
            view.ViewType = ReadEnum<SmartViewType>(c, SmartViews::TryParseSmartViewType, "SmartViewType");
        } else {
            c.Skip();
        }
    }
    return view;
}

// Writes into settings supplied by the caller, so members that are absent from the document keep
// the values they had before the call. ReadSettingsRoot passes a fresh object, which makes these
// the defaults.
void LegacyXmlReader::ReadSettingsElement(XmlCursor& c, Settings& s)
{
    c.CheckType(u"Settings");
    Seen seen;
    while (c.NextChild()) {
        const QStringView name = c.Name();
        // Repeats are dropped as for books, so a later duplicate cannot overwrite a setting that
        // was already read.
        if (name.isEmpty() || !seen.First(name)) {
            c.Skip();
            continue;
        }
        // The optional switches, such as SmartMode and AutoCropPages, have three states: true,
        // false and, for a nil element, no value. Plain ReadBool members have no such third state.
        // RedTileBackground goes through its setter and is not assigned directly.
        if (name == u"AppVersion") s.AppVersion = ReadText(c);
        else if (name == u"Context") s.Context = ReadEnum<AppContext>(c, TryParseAppContext, "AppContext");
        else if (name == u"ShelfId") s.ShelfId = ReadGuid(c);
        else if (name == u"BookId") s.BookId = ReadGuid(c);
        else if (name == u"PageMode") s.PageMode = ReadEnum<PageMode>(c, TryParsePageMode, "PageMode");
        else if (name == u"FitMode") s.FitMode = ReadEnum<FitMode>(c, TryParseFitMode, "FitMode");
        else if (name == u"BackAction") s.BackAction = ReadEnum<BackAction>(c, TryParseBackAction, "BackAction");
        else if (name == u"PageBackgroundColor") s.PageBackgroundColor = ReadText(c);
        else if (name == u"MangaModeByDefault") s.MangaModeByDefault = ReadBool(c);
        else if (name == u"SortFoldersFirst") s.SortFoldersFirst = ReadBool(c);
        else if (name == u"KeepScreenActiveWhileReading") s.KeepScreenActiveWhileReading = ReadBool(c);
        else if (name == u"ShowHiddenElements") s.ShowHiddenElements = ReadBool(c);
        else if (name == u"CurrentSmartView") s.CurrentSmartView = ReadSmartView(c);
        else if (name == u"LaunchCountSinceLastReviewReminder") s.LaunchCountSinceLastReviewReminder = ReadInt(c);
        else if (name == u"AppIsReviewed") s.AppIsReviewed = ReadBool(c);
        else if (name == u"AskMeLaterForAppReview") s.AskMeLaterForAppReview = ReadBool(c);
        else if (name == u"NeverAskForAppReview") s.NeverAskForAppReview = ReadBool(c);
        else if (name == u"LastCrash") s.LastCrash = ReadNullable<QDateTime>(c, ReadDate);
        else if (name == u"LastReviewDate") s.LastReviewDate = ReadNullable<QDateTime>(c, ReadDate);
        else if (name == u"LastReviewReminder") s.LastReviewReminder = ReadNullable<QDateTime>(c, ReadDate);
        else if (name == u"SmartMode") s.SmartMode = ReadNullable<bool>(c, ReadBool);
        else if (name == u"AutoRefreshLibrary") s.AutoRefreshLibrary = ReadNullable<bool>(c, ReadBool);
        else if (name == u"AutoCropPages") s.AutoCropPages = ReadNullable<bool>(c, ReadBool);
        else if (name == u"IsVerticalPaging") s.IsVerticalPaging = ReadBool(c);
        else if (name == u"HasOpenedAPdf") s.HasOpenedAPdf = ReadBool(c);
        else if (name == u"DisableLiveTile") s.DisableLiveTile = ReadBool(c);
        else if (name == u"RedTileBackground") s.SetRedTileBackground(ReadBool(c));
        else if (name == u"HasSeenPlatformsNotification") s.HasSeenPlatformsNotification = ReadBool(c);
        else if (name == u"HasSentStoreStat1") s.HasSentStoreStat1 = ReadBool(c);
        else if (name == u"HasSentStoreStat2") s.HasSentStoreStat2 = ReadBool(c);
        else if (name == u"SyncEnabled") s.SyncEnabled = ReadBool(c);
        else if (name == u"LastSyncDate") s.LastSyncDate = ReadNullable<QDateTime>(c, ReadDate);
        else if (name == u"SQLiteInitialized") s.SQLiteInitialized = ReadBool(c);
        else if (name == u"BooksAndShelvesColorsInitialized") s.BooksAndShelvesColorsInitialized = ReadBool(c);
        else if (name == u"GraphApiInitialized") s.GraphApiInitialized = ReadBool(c);
        else if (name == u"SmartRenameBooks") s.SmartRenameBooks = ReadNullable<bool>(c, ReadBool);
        else if (name == u"HideCircularProgressBar") s.HideCircularProgressBar = ReadBool(c);
        else c.Skip();
    }
}

namespace {

Settings ReadSettingsRoot(XmlCursor& c)
{
    Settings settings;
    LegacyXmlReader::ReadSettingsElement(c, settings);
    return settings;
}
// ReadDocument takes a plain function pointer whose return type is exactly R. A function returning
// Settings does not convert to one returning an optional, so these wrappers make the conversion in
// their return.
std::optional<Settings> ReadSettingsOptional(XmlCursor& c) { return ReadSettingsRoot(c); }
std::optional<LibraryData> ReadLibraryOptional(XmlCursor& c) { return LegacyXmlReader::ReadLibraryElement(c); }

} // namespace

std::optional<LibraryData> LegacyXmlReader::ReadLibrary(const QByteArray& document)
{
    // An empty optional means that the root was marked nil; a library element without content
    // gives a LibraryData with an empty shelf instead.
    return ReadDocument<std::optional<LibraryData>>(document, u"Library", ReadLibraryOptional, std::nullopt);
}

std::optional<Settings> LegacyXmlReader::ReadSettings(const QByteArray& document)
{
    return ReadDocument<std::optional<Settings>>(document, u"Settings", ReadSettingsOptional, std::nullopt);
}

BookPtr LegacyXmlReader::ReadBook(const QByteArray& document)
{
    // No wrapper is needed here, since ReadBookElement already returns a BookPtr and a null
    // pointer can stand for a nil root.
    return ReadDocument<BookPtr>(document, u"Book", ReadBookElement, nullptr);
}

// The device overloads differ only in their source: they fetch all bytes and call the QByteArray
// overload, so both ways of reading share one parse path.
std::optional<LibraryData> LegacyXmlReader::ReadLibrary(QIODevice& input) { return ReadLibrary(ReadAll(input)); }
std::optional<Settings> LegacyXmlReader::ReadSettings(QIODevice& input) { return ReadSettings(ReadAll(input)); }
BookPtr LegacyXmlReader::ReadBook(QIODevice& input) { return ReadBook(ReadAll(input)); }

} // namespace Quillbeck::Vellix::Model::Storage
