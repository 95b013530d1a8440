/*
 * Builds the settings document as one QString and hands it over as UTF-8 bytes. Small helpers
 * append one element each: they start their own line, then write either a value, a self-closing
 * tag or a nil marker. WriteSettings calls them member by member and leaves the children of the
 * smart view to WriteSmartView. The device overload starts writing only when the whole text
 * exists, so an exception while building cannot leave half a document behind.
 */
#include "Model/Storage/LegacyXmlWriter.h"

#include "Framework/Utils/Exceptions.h"
#include "Model/Storage/XmlValueForms.h"

namespace Quillbeck::Vellix::Model::Storage {

using Framework::Utils::ArgumentException;
using Framework::Utils::IOException;

namespace {

const QLatin1String kNewLine("\r\n");

// The break goes before an element, not after it. The caller therefore adds its own break before
// the root's end tag, and nothing trails the document.
void Indent(QString& xml, int depth)
{
    xml += kNewLine;
    xml += QString(depth * 2, u' ');
}

// Takes the value as finished markup and does not escape it. Free text must pass through Text or
// EscapeText first; numbers, ids and enumeration names come here directly.
void Element(QString& xml, int depth, QLatin1String name, const QString& escapedValue)
{
    Indent(xml, depth);
    if (escapedValue.isEmpty()) {
        xml += u'<' + name + QLatin1String(" />");
        return;
    }
    xml += u'<' + name + u'>' + escapedValue + QLatin1String("</") + name + u'>';
}

// A null string leaves the element out, while an empty but non-null one gives a self-closing tag
// such as <AppVersion />, so the two stay distinct in the file.
void Text(QString& xml, int depth, QLatin1String name, const QString& value)
{
    if (value.isNull())
        return;
    Element(xml, depth, name, XmlValueForms::EscapeText(value));
}

void Bool(QString& xml, int depth, QLatin1String name, bool value)
{
    Element(xml, depth, name, XmlValueForms::FormatBool(value));
}

// The xsi prefix is bound only by the root's start tag in WriteSettings; without that declaration
// this element would not be well-formed for a namespace-aware reader.
void Nil(QString& xml, int depth, QLatin1String name)
{
    Indent(xml, depth);
    xml += u'<' + name + QLatin1String(" xsi:nil=\"true\" />");
}

// Three states reach the file: true, false and nil. A missing value is marked rather than left
// out, unlike a null string in Text.
void NullableBool(QString& xml, int depth, QLatin1String name, const std::optional<bool>& value)
{
    if (value)
        Bool(xml, depth, name, *value);
    else
        Nil(xml, depth, name);
}

void NullableDate(QString& xml, int depth, QLatin1String name, const std::optional<QDateTime>& value)
{
    if (value)
        Element(xml, depth, name, XmlValueForms::FormatDateTime(*value));
    else
        Nil(xml, depth, name);
}

// Relies on ToString giving an empty text for a value that is no member. The exception carries the
// number, since there is no name to show, and unwinds WriteSettings together with its unfinished
// string.
template <typename E>
void Enum(QString& xml, int depth, QLatin1String name, E value)
{
    const QString text = ToString(value);
    if (text.isEmpty())
        throw ArgumentException(QStringLiteral("Instance validation error: '%1' is not a valid value for %2.")
                                    .arg(int(value))
                                    .arg(name)
                                    .toStdString());
    Element(xml, depth, name, text);
}

} // namespace

// Appends children only; the caller writes the enclosing tags and must have bound the xsi and xsd
// prefixes. ViewType is checked after Argument has been appended, so after an exception xml may
// hold a partial view and has to be discarded.
void LegacyXmlWriter::WriteSmartView(QString& xml, const SmartViews::SmartView& view, int depth)
{
    if (view.Argument.isValid() && !view.Argument.isNull()) {
        Indent(xml, depth);
        // Whatever the argument holds goes out as its toString() text, labelled xsd:string.
        const QString escaped = XmlValueForms::EscapeText(view.Argument.toString());
        if (escaped.isEmpty())
            xml += QLatin1String("<Argument xsi:type=\"xsd:string\" />");
        else
            xml += QLatin1String("<Argument xsi:type=\"xsd:string\">") + escaped + QLatin1String("</Argument>");
    }
    const QString type = SmartViews::ToString(view.ViewType);
    if (type.isEmpty())
        throw ArgumentException(
            QStringLiteral("Instance validation error: '%1' is not a valid value for SmartViewType.").arg(int(view.ViewType)).toStdString());
    Element(xml, depth, QLatin1String("ViewType"), type);
}

QByteArray LegacyXmlWriter::WriteSettings(const Settings& s)
{
    QString xml;
    xml.reserve(4096);
    xml += QLatin1String("<?xml version=\"1.0\" encoding=\"utf-8\"?>");
    xml += kNewLine;
    // Both prefixes are needed further down: xsi for nil markers and for the type of Argument, xsd
    // for the type name inside that attribute's value.
    xml += QLatin1String("<Settings xmlns:xsi=\"") + XmlValueForms::XsiNamespace + QLatin1String("\" xmlns:xsd=\"")
           + XmlValueForms::XsdNamespace + QLatin1String("\">");
    const int d = 1;
    Text(xml, d, QLatin1String("AppVersion"), s.AppVersion);
    Enum(xml, d, QLatin1String("Context"), s.Context);
    Element(xml, d, QLatin1String("ShelfId"), XmlValueForms::FormatGuid(s.ShelfId));
    Element(xml, d, QLatin1String("BookId"), XmlValueForms::FormatGuid(s.BookId));
    Enum(xml, d, QLatin1String("PageMode"), s.PageMode);
    Enum(xml, d, QLatin1String("FitMode"), s.FitMode);
    Enum(xml, d, QLatin1String("BackAction"), s.BackAction);
    Text(xml, d, QLatin1String("PageBackgroundColor"), s.PageBackgroundColor);
    Bool(xml, d, QLatin1String("MangaModeByDefault"), s.MangaModeByDefault);
    Bool(xml, d, QLatin1String("SortFoldersFirst"), s.SortFoldersFirst);
    Bool(xml, d, QLatin1String("KeepScreenActiveWhileReading"), s.KeepScreenActiveWhileReading);
    Bool(xml, d, QLatin1String("ShowHiddenElements"), s.ShowHiddenElements);
    // Without a current view the element is absent, not nil. With one, its tags stand at depth 1
    // (two blanks) and its children at depth 2 (four blanks).
    if (s.CurrentSmartView) {
        Indent(xml, d);
        xml += QLatin1String("<CurrentSmartView>");
        WriteSmartView(xml, *s.CurrentSmartView, d + 1);
        Indent(xml, d);
        xml += QLatin1String("</CurrentSmartView>");
    }
    // QString::number ignores the user's locale, so no group separators get into the file.
    Element(xml, d, QLatin1String("LaunchCountSinceLastReviewReminder"), QString::number(s.LaunchCountSinceLastReviewReminder));
    Bool(xml, d, QLatin1String("AppIsReviewed"), s.AppIsReviewed);
    Bool(xml, d, QLatin1String("AskMeLaterForAppReview"), s.AskMeLaterForAppReview);
    Bool(xml, d, QLatin1String("NeverAskForAppReview"), s.NeverAskForAppReview);
    NullableDate(xml, d, QLatin1String("LastCrash"), s.LastCrash);
    NullableDate(xml, d, QLatin1String("LastReviewDate"), s.LastReviewDate);
    NullableDate(xml, d, QLatin1String("LastReviewReminder"), s.LastReviewReminder);
    NullableBool(xml, d, QLatin1String("SmartMode"), s.SmartMode);
    NullableBool(xml, d, QLatin1String("AutoRefreshLibrary"), s.AutoRefreshLibrary);
    NullableBool(xml, d, QLatin1String("AutoCropPages"), s.AutoCropPages);
    Bool(xml, d, QLatin1String("IsVerticalPaging"), s.IsVerticalPaging);
    Bool(xml, d, QLatin1String("HasOpenedAPdf"), s.HasOpenedAPdf);
    Bool(xml, d, QLatin1String("DisableLiveTile"), s.DisableLiveTile);
    Bool(xml, d, QLatin1String("RedTileBackground"), s.RedTileBackground());
    Bool(xml, d, QLatin1String("HasSeenPlatformsNotification"), s.HasSeenPlatformsNotification);
    Bool(xml, d, QLatin1String("HasSentStoreStat1"), s.HasSentStoreStat1);
    Bool(xml, d, QLatin1String("HasSentStoreStat2"), s.HasSentStoreStat2);
    Bool(xml, d, QLatin1String("SyncEnabled"), s.SyncEnabled);
    NullableDate(xml, d, QLatin1String("LastSyncDate"), s.LastSyncDate);
    Bool(xml, d, QLatin1String("SQLiteInitialized"), s.SQLiteInitialized);
    Bool(xml, d, QLatin1String("BooksAndShelvesColorsInitialized"), s.BooksAndShelvesColorsInitialized);
    Bool(xml, d, QLatin1String("GraphApiInitialized"), s.GraphApiInitialized);
    NullableBool(xml, d, QLatin1String("SmartRenameBooks"), s.SmartRenameBooks);
    Bool(xml, d, QLatin1String("HideCircularProgressBar"), s.HideCircularProgressBar);
    xml += kNewLine;
    xml += QLatin1String("</Settings>");
    // toUtf8 adds no byte-order mark, so its three bytes are put in front by hand.
    return QByteArray("\xEF\xBB\xBF") + xml.toUtf8();
}

void LegacyXmlWriter::WriteSettings(QIODevice& output, const Settings& settings)
{
    const QByteArray bytes = WriteSettings(settings);
    // Catches both the -1 of a failed write and a short count. After a short write the device
    // already holds the start of the document.
    if (output.write(bytes) != bytes.size())
        throw IOException(("Cannot write the settings: " + output.errorString()).toStdString());
}

} // namespace Quillbeck::Vellix::Model::Storage
