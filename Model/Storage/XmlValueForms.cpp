/*
 * Converts between the text stored in the XML files and C++ values, and makes strings fit to be
 * written as XML. The parsers check the spelling themselves before Qt builds the value, because
 * Qt's own conversions accept looser forms or report bad input only through a null or invalid
 * result; anything refused leaves through Fail as a FormatException. On the writing side, escaping
 * and plain replacement both walk the string by code point and let IsXmlChar decide what may stay.
 * Calls are independent of each other and keep no state.
 */
#include "Model/Storage/XmlValueForms.h"

#include "Framework/Utils/Exceptions.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <cmath>
#include <limits>

namespace Quillbeck::Vellix::Model::Storage {

using Framework::Utils::FormatException;

namespace {

// Just these four characters are blanks in XML; QChar::isSpace would also strip others, such as
// the no-break space.
bool IsXmlBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

QStringView Trim(QStringView text)
{
    // The second loop stops at begin, so text made of blanks alone gives an empty view. The result
    // points into the caller's text and must not outlive it.
    qsizetype begin = 0, end = text.size();
    while (begin < end && IsXmlBlank(text[begin]))
        ++begin;
    while (end > begin && IsXmlBlank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

[[noreturn]] void Fail(const char* kind, QStringView text)
{
    // Quotes at most 64 characters, so a huge value cannot flood the message. Passing both values
    // to one arg call fills the places together, so a "%2" inside the quoted text is not replaced.
    throw FormatException(QStringLiteral("The string '%1' is not a valid %2 value.")
                              .arg(text.left(64).toString(), QLatin1String(kind))
                              .toStdString());
}

bool AllDigits(QStringView s)
{
    // Refusing empty input is what makes "" and a lone "+" or "-" fail in ParseInt32.
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// True for an empty view, unlike AllDigits, so callers settle the length first.
bool AllHex(QStringView s)
{
    for (QChar c : s)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))
            return false;
    return true;
}

int Digits(QStringView s, qsizetype at, qsizetype count, bool& ok)
{
    int value = 0;
    for (qsizetype i = at; i < at + count; ++i) {
        // Running past the end counts as a bad digit, so callers need no length check of their
        // own. ok is only ever cleared here, never set, so one flag can collect the outcome of
        // several calls.
        if (i >= s.size() || s[i] < u'0' || s[i] > u'9') {
            ok = false;
            return 0;
        }
        value = value * 10 + (s[i].unicode() - u'0');
    }
    return value;
}

} // namespace

bool XmlValueForms::ParseBool(QStringView text)
{
    const QStringView t = Trim(text);
    if (t == u"true" || t == u"1")
        return true;
    if (t == u"false" || t == u"0")
        return false;
    Fail("Boolean", text);
}

int32_t XmlValueForms::ParseInt32(QStringView text)
{
    const QStringView t = Trim(text);
    QStringView digits = t;
    bool negative = false;
    if (!digits.isEmpty() && (digits[0] == u'+' || digits[0] == u'-')) {
        negative = digits[0] == u'-';
        digits = digits.mid(1);
    }
    if (!AllDigits(digits))
        Fail("Int32", text);
    int64_t value = 0;
    for (QChar c : digits) {
        value = value * 10 + (c.unicode() - u'0');
        // The limit is one above the int32 maximum, so that the digits of "-2147483648" get
        // through before the sign is applied. Checking after each digit also keeps a very long
        // number from overflowing the 64-bit value.
        if (value > int64_t(std::numeric_limits<int32_t>::max()) + 1)
            Fail("Int32", text);
    }
    if (negative)
        value = -value;
    // Catches the one value the loop let through for the negative case: 2147483648 without a minus
    // sign.
    if (value > std::numeric_limits<int32_t>::max() || value < std::numeric_limits<int32_t>::min())
        Fail("Int32", text);
    return int32_t(value);
}

double XmlValueForms::ParseDouble(QStringView text)
{
    const QStringView t = Trim(text);
    // The special names are case-sensitive and matched before the number form, which has no
    // letters but the exponent's; "inf" or "+INF" therefore fails.
    if (t == u"INF")
        return std::numeric_limits<double>::infinity();
    if (t == u"-INF")
        return -std::numeric_limits<double>::infinity();
    if (t == u"NaN")
        return std::numeric_limits<double>::quiet_NaN();
    static const QRegularExpression form(QStringLiteral("^[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    if (!form.match(t).hasMatch())
        Fail("Double", text);
    bool ok = false;
    const double value = t.toString().toDouble(&ok);
    if (!ok && !std::isinf(value))
        Fail("Double", text);
    return value;
}

QUuid XmlValueForms::ParseGuid(QStringView text)
{
    // Not trimmed, unlike the other parsers: a blank around the GUID changes its length and makes
    // it fail.
    QStringView t = text;
    if (t.size() == 38 && ((t.front() == u'{' && t.back() == u'}') || (t.front() == u'(' && t.back() == u')')))
        t = t.mid(1, 36);
    if (t.size() == 36) {
        // Each position is checked here because QUuid::fromString answers malformed text with a
        // null id, which could not be told from a GUID that really is all zeros.
        for (qsizetype i = 0; i < 36; ++i) {
            const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
            if (dash ? t[i] != u'-' : !AllHex(t.mid(i, 1)))
                Fail("Guid", text);
        }
        return QUuid::fromString(t);
    }
    if (t.size() == 32 && AllHex(t)) {
        const QString hex = t.toString();
        // Puts the dashes in to give groups of 8, 4, 4, 4 and 12 digits, cut at offsets 0, 8, 12,
        // 16 and 20.
        const QString dashed = hex.left(8) + u'-' + hex.mid(8, 4) + u'-' + hex.mid(12, 4) + u'-' + hex.mid(16, 4)
                               + u'-' + hex.mid(20);
        return QUuid::fromString(dashed);
    }
    Fail("Guid", text);
}

QDateTime XmlValueForms::ParseDateTime(QStringView text)
{
    const QStringView t = Trim(text);
    bool ok = true;
    qsizetype at = 0;
    bool negativeYear = false;
    if (at < t.size() && t[at] == u'-') {
        negativeYear = true;
        ++at;
    }
    qsizetype yearEnd = at;
    while (yearEnd < t.size() && t[yearEnd] >= u'0' && t[yearEnd] <= u'9')
        ++yearEnd;
    // The year must be exactly four digits without a sign, so "-0044-03-15" and "12024-01-01" are
    // both refused.
    if (negativeYear || yearEnd - at != 4)
        Fail("DateTime", text);
    const int year = Digits(t, at, 4, ok);
    at = yearEnd;
    if (at >= t.size() || t[at] != u'-')
        Fail("DateTime", text);
    const int month = Digits(t, at + 1, 2, ok);
    if (at + 3 >= t.size() || t[at + 3] != u'-')
        Fail("DateTime", text);
    const int day = Digits(t, at + 4, 2, ok);
    // Moves from the dash after the year to just past the day. In "2024-05-01T10:20:30" at goes
    // from 4 to 10, the place of the "T"; the time part below then moves it to 19.
    at += 6;
    QTime time(0, 0);
    if (at < t.size() && t[at] == u'T') {
        const int hour = Digits(t, at + 1, 2, ok);
        if (at + 3 >= t.size() || t[at + 3] != u':')
            Fail("DateTime", text);
        const int minute = Digits(t, at + 4, 2, ok);
        if (at + 6 >= t.size() || t[at + 6] != u':')
            Fail("DateTime", text);
        const int second = Digits(t, at + 7, 2, ok);
        at += 9;
        int ms = 0;
        if (at < t.size() && t[at] == u'.') {
            ++at;
            const qsizetype fracStart = at;
            while (at < t.size() && t[at] >= u'0' && t[at] <= u'9')
                ++at;
            const qsizetype n = at - fracStart;
            // A point needs one to seven digits after it. The loop below pads short fractions with
            // zeros, so ".5" gives 500 ms and ".1234567" gives 123.
            if (n == 0 || n > 7)
                Fail("DateTime", text);
            // Milliseconds are all Qt keeps; finer digits are dropped.
            for (qsizetype i = 0; i < 3; ++i)
                ms = ms * 10 + (i < n ? t[fracStart + i].unicode() - u'0' : 0);
        }
        if (!ok)
            Fail("DateTime", text);
        if (hour == 24 && minute == 0 && second == 0 && ms == 0)
            Fail("DateTime", text);
        time = QTime(hour, minute, second, ms);
        if (!time.isValid())
            Fail("DateTime", text);
    }
    const QDate date(year, month, day);
    // Tests ok again because text without a time part skips the check above. QDate refuses days
    // that do not exist, such as 2023-02-29.
    if (!ok || !date.isValid() || year < 1)
        Fail("DateTime", text);
    // Whatever follows the date or time must be a whole zone, so trailing text fails below. A zone
    // may follow a bare date: "2024-05-01Z" is midnight UTC.
    const QStringView zone = t.mid(at);
    if (zone.isEmpty())
        return QDateTime(date, time, Qt::LocalTime);
    if (zone == u"Z")
        return QDateTime(date, time, Qt::UTC);
    if (zone.size() != 6 || (zone[0] != u'+' && zone[0] != u'-') || zone[3] != u':')
        Fail("DateTime", text);
    const int oh = Digits(zone, 1, 2, ok);
    const int om = Digits(zone, 4, 2, ok);
    if (!ok || oh > 14 || om > 59)
        Fail("DateTime", text);
    // The sign applies to hours and minutes together: "-05:30" gives -(18000 + 1800) = -19800
    // seconds. The conversion to local time keeps the instant.
    const int offset = (zone[0] == u'-' ? -1 : 1) * (oh * 3600 + om * 60);
    return QDateTime(date, time, Qt::OffsetFromUTC, offset).toLocalTime();
}

QString XmlValueForms::FormatDateTime(const QDateTime& value)
{
    QString s = value.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    const int ms = value.time().msec();
    if (ms != 0) {
        // Padding to three digits must come before the zeros are cut: 50 ms becomes "050" and then
        // ".05", where an unpadded "50" would end as ".5", half a second.
        QString frac = QStringLiteral("%1").arg(ms, 3, 10, QLatin1Char('0'));
        while (frac.endsWith(u'0'))
            frac.chop(1);
        s += u'.' + frac;
    }
    if (value.timeSpec() == Qt::UTC) {
        s += u'Z';
    } else {
        const int offset = value.offsetFromUtc();
        // Works on the absolute value in minutes so that division and remainder stay positive:
        // -19800 seconds gives 330, written "-05:30".
        const int a = std::abs(offset) / 60;
        s += QStringLiteral("%1%2:%3")
                 .arg(QChar(offset < 0 ? u'-' : u'+'))
                 .arg(a / 60, 2, 10, QLatin1Char('0'))
                 .arg(a % 60, 2, 10, QLatin1Char('0'));
    }
    return s;
}

QString XmlValueForms::FormatDouble(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    // Fifteen digits keep 0.1 as "0.1". The sum 0.1 + 0.2 would come out as "0.3", which reads
    // back as another value, so it gets 17 digits, enough for every double.
    QString s = QString::number(value, 'g', 15);
    if (s.toDouble() != value)
        s = QString::number(value, 'g', 17);
    return s;
}

bool XmlValueForms::IsXmlChar(char32_t c)
{
    // The gaps leave out the other control characters below 0x20, the surrogates, and 0xFFFE and
    // 0xFFFF.
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
           || (c >= 0x10000 && c <= 0x10FFFF);
}

namespace {

// Walks code points; a lone surrogate counts as a forbidden character.
template <typename F>
void ForEachCodePoint(const QString& s, F&& f)
{
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c.isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
            // The view points into a temporary that lives until f returns, so f must append it at
            // once and not keep it.
            f(QChar::surrogateToUcs4(c, s[i + 1]), s.mid(i, 2));
            ++i;
        } else if (c.isSurrogate()) {
            // 0xFFFE stands in for the lone surrogate because IsXmlChar refuses it. The view is
            // empty, so a callback must test the character before using raw.
            f(char32_t(0xFFFE), QStringView());
        } else {
            f(char32_t(c.unicode()), QStringView(&s.constData()[i], 1));
        }
    }
}

// Text content needs only &, <, > and CR escaped; attribute values also the quotes and the
// other white space, which attribute normalisation would otherwise turn into blanks.
QString Escape(const QString& s, bool attribute)
{
    QString out;
    out.reserve(s.size() + 8);
    ForEachCodePoint(s, [&](char32_t c, QStringView raw) {
        if (!XmlValueForms::IsXmlChar(c)) {
            out += QChar(0xFFFD);
            return;
        }
        switch (c) {
        case '&': out += QLatin1String("&amp;"); return;
        case '<': out += QLatin1String("&lt;"); return;
        case '>': out += QLatin1String("&gt;"); return;
        case '\r': out += QLatin1String("&#xD;"); return;
        }
        // Reached only by characters the first switch did not handle; in text content, quotes, LF
        // and TAB fall through and are copied unchanged.
        if (attribute) {
            switch (c) {
            case '"': out += QLatin1String("&quot;"); return;
            case '\'': out += QLatin1String("&apos;"); return;
            case '\n': out += QLatin1String("&#xA;"); return;
            case '\t': out += QLatin1String("&#x9;"); return;
            }
        }
        out += raw;
    });
    return out;
}

} // namespace

QString XmlValueForms::EscapeText(const QString& s)
{
    return Escape(s, false);
}

QString XmlValueForms::FormatStringForXml(const QString& s)
{
    return Escape(s, true);
}

QString XmlValueForms::ReplaceForbiddenCharacters(const QString& s)
{
    QString out;
    // The result is as long as the input, since a forbidden character or lone surrogate is one
    // unit and so is its replacement.
    out.reserve(s.size());
    ForEachCodePoint(s, [&](char32_t c, QStringView raw) {
        if (IsXmlChar(c))
            out += raw;
        else
            out += QChar(0xFFFD);
    });
    return out;
}

} // namespace Quillbeck::Vellix::Model::Storage
