#pragma once
#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QUuid>

#include <cstdint>

namespace Quillbeck::Vellix::Model::Storage {

// How each kind of value is spelled in the XML files, in both directions. Every Parse
// function throws FormatException for text that is not exactly of its form.
class XmlValueForms
{
public:
    static inline const QString XsiNamespace = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");
    static inline const QString XsdNamespace = QStringLiteral("http://www.w3.org/2001/XMLSchema");

    // "true"/"1" and "false"/"0", with surrounding XML blanks ignored.
    static bool ParseBool(QStringView text);
    static int32_t ParseInt32(QStringView text);
    static double ParseDouble(QStringView text);
    // 36-character form in any case, optionally in braces or parentheses, or 32 digits.
    static QUuid ParseGuid(QStringView text);
    // XML Schema dateTime (or date): "Z" gives UTC, an offset is converted to local time,
    // no zone reads as local time (Qt has no unspecified kind).
    static QDateTime ParseDateTime(QStringView text);

    static QString FormatBool(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }
    static QString FormatGuid(const QUuid& value) { return value.toString(QUuid::WithoutBraces); }
    static QString FormatDateTime(const QDateTime& value);
    // Shortest of 15 or 17 significant digits that reads back the same; INF, -INF, NaN.
    static QString FormatDouble(double value);

    // Whether XML 1.0 allows the character at all.
    static bool IsXmlChar(char32_t c);
    // Text content: "&", "<", ">" escaped, CR kept as a reference so it survives reading.
    // A character XML 1.0 cannot carry becomes U+FFFD, so that the file always reads back.
    static QString EscapeText(const QString& s);
    // An attribute value between double quotes: the five entities, plus CR, LF and TAB as
    // character references (a parser would turn them into blanks). Characters XML 1.0
    // cannot carry become U+FFFD so that the file always reads back.
    static QString FormatStringForXml(const QString& s);
    // Same replacement for text that must be written verbatim.
    static QString ReplaceForbiddenCharacters(const QString& s);
};

} // namespace Quillbeck::Vellix::Model::Storage
