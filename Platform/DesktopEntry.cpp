/*
 * Converts text to desktop entry values and back. An Exec value carries two layers: each argument
 * is quoted, the parts are joined with spaces, and the whole is then escaped as a string. Reading
 * must undo them in the opposite order, escapes first and quotes second.
 */
#include "Platform/DesktopEntry.h"

namespace Quillbeck::Vellix::Platform {

namespace {

bool IsReservedInExec(QChar c)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    return reserved.contains(c) || c.unicode() < 0x20 || c.unicode() == 0x7f;
}

} // namespace

QString DesktopEntry::EscapeValue(const QString& value)
{
    QString out;
    out.reserve(value.size() + 8);
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        switch (c.unicode()) {
        case u'\\': out += QStringLiteral("\\\\"); break;
        case u'\n': out += QStringLiteral("\\n"); break;
        case u'\t': out += QStringLiteral("\\t"); break;
        case u'\r': out += QStringLiteral("\\r"); break;
        // Only a space at index 0 needs the escape, since readers skip blanks after the "=". Two
        // spaces and "a" become "\s a".
        case u' ':
            out += i == 0 ? QStringLiteral("\\s") : QStringLiteral(" ");
            break;
        default:
            // Also drops invisible format characters and the Unicode line and paragraph
            // separators, so UnescapeValue cannot bring these back.
            if (c.unicode() >= 0x20 && c.unicode() != 0x7f && c.category() != QChar::Other_Format
                && c != QChar::LineSeparator && c != QChar::ParagraphSeparator)
                out += c;
            break;
        }
    }
    return out;
}

QString DesktopEntry::UnescapeValue(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // A backslash at the very end has nothing to escape and is kept.
        if (c != u'\\' || i + 1 == value.size()) {
            out += c;
            continue;
        }
        const QChar next = value.at(++i);
        switch (next.unicode()) {
        case u's': out += u' '; break;
        case u'n': out += u'\n'; break;
        case u't': out += u'\t'; break;
        case u'r': out += u'\r'; break;
        default: out += next; break;
        }
    }
    return out;
}

QString DesktopEntry::QuoteExecArgument(const QString& argument)
{
    QString text = argument;
    // A launcher takes a single "%" as the start of a field code. "50%" becomes "50%%" and needs
    // no quotes.
    text.replace(u'%', QStringLiteral("%%"));
    // An empty argument must be written as a pair of quotes, or it would vanish when the parts are
    // joined.
    const bool needsQuotes = text.isEmpty() || std::any_of(text.cbegin(), text.cend(), IsReservedInExec);
    if (!needsQuotes)
        return text;
    QString quoted = QStringLiteral("\"");
    for (QChar c : text) {
        // The argument a\b c becomes "a\\b c" here, and EscapeValue then doubles both backslashes,
        // leaving four in the file.
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    quoted += u'"';
    return quoted;
}

QString DesktopEntry::ExecValue(const QString& program, const QStringList& arguments)
{
    QStringList parts{QuoteExecArgument(program)};
    for (const QString& argument : arguments)
        parts << QuoteExecArgument(argument);
    return EscapeValue(parts.join(u' '));
}

QStringList DesktopEntry::SplitExecValue(const QString& value)
{
    const QString line = UnescapeValue(value);
    QStringList arguments;
    QString current;
    bool inQuotes = false;
    // Tells an empty quoted argument from no argument at all: a pair of quotes yields an empty
    // entry, while a run of spaces yields none.
    bool hasArgument = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (inQuotes) {
            if (c == u'\\' && i + 1 < line.size()) {
                current += line.at(++i);
            } else if (c == u'%' && i + 1 < line.size() && line.at(i + 1) == u'%') {
                current += u'%';
                ++i;
            } else if (c == u'"') {
                // The closing quote does not end the argument; only a blank outside quotes or the
                // end of the line does. So a"b c"d is the single argument "ab cd".
                inQuotes = false;
            } else {
                current += c;
            }
            continue;
        }
        if (c == u'"') {
            inQuotes = true;
            hasArgument = true;
        } else if (c == u' ' || c == u'\t') {
            if (hasArgument)
                arguments << current;
            current.clear();
            hasArgument = false;
        } else if (c == u'%' && i + 1 < line.size() && line.at(i + 1) == u'%') {
            current += u'%';
            ++i;
            hasArgument = true;
        } else {
            current += c;
            hasArgument = true;
        }
    }
    // The last argument has no blank after it, so it is added here, even when its quote was never
    // closed.
    if (hasArgument)
        arguments << current;
    return arguments;
}

} // namespace Quillbeck::Vellix::Platform
