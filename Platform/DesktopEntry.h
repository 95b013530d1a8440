#pragma once
#include <QString>
#include <QStringList>

namespace Quillbeck::Vellix::Platform {

// Values of a desktop entry (a .desktop launcher) written so that no text can add a key, a
// line or an argument of its own.
class DesktopEntry
{
public:
    // A value of type string or localestring: backslash, line break, tab and carriage
    // return become their escapes, a leading space becomes "\s", other control characters
    // are dropped.
    static QString EscapeValue(const QString& value);
    // The reverse of EscapeValue (an unknown escape keeps its character).
    static QString UnescapeValue(const QString& value);
    // One argument of an Exec line, before EscapeValue: "%" doubled, and quoted (with '"',
    // '`', '$' and '\' escaped inside the quotes) when it holds a reserved character.
    static QString QuoteExecArgument(const QString& argument);
    // The value of the Exec key for `program` and its arguments, ready to write.
    static QString ExecValue(const QString& program, const QStringList& arguments);
    // The arguments of a written Exec value (the program first), as a launcher runs them:
    // the string escapes undone, then the quoting. Field codes are left as they stand.
    static QStringList SplitExecValue(const QString& value);
};

} // namespace Quillbeck::Vellix::Platform
