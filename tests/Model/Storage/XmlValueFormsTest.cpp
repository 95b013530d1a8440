/*
 * Pins down the text forms in which booleans, integers, doubles, GUIDs, dates and strings are read
 * from and written to XML. The tests feed literals to the static parse functions and expect
 * FormatException for malformed ones. Where a type also has a formatter, its exact output or a
 * round trip is checked too. The tests share no state, so each can run by itself.
 */
#include "Framework/Utils/Exceptions.h"
#include "Model/Storage/XmlValueForms.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Quillbeck::Vellix::Model::Storage;
using Quillbeck::Framework::Utils::FormatException;

TEST(XmlValueFormsTest, BooleansAreStrict)
{
    for (const char* t : {"true", "1", " true\r\n", "\t1 "})
        EXPECT_TRUE(XmlValueForms::ParseBool(QString::fromLatin1(t))) << t;
    for (const char* t : {"false", "0", " false "})
        EXPECT_FALSE(XmlValueForms::ParseBool(QString::fromLatin1(t))) << t;
    // Matching is case sensitive and white space inside the word is not dropped. The last entry
    // begins with U+00A0 once fromLatin1 has widened the byte: a trim that takes every Unicode
    // space would let it through.
    for (const char* t : {"True", "yes", "", "2", "tru e", "\xA0true"})
        EXPECT_THROW(XmlValueForms::ParseBool(QString::fromLatin1(t)), FormatException) << t;
}

TEST(XmlValueFormsTest, Int32ReadsSignedDecimalsInRangeOnly)
{
    EXPECT_EQ(XmlValueForms::ParseInt32(u" 7 "), 7);
    EXPECT_EQ(XmlValueForms::ParseInt32(u"+12"), 12);
    // The two ends of the range; the list below holds their neighbours, each one step outside.
    EXPECT_EQ(XmlValueForms::ParseInt32(u"-2147483648"), INT32_MIN);
    EXPECT_EQ(XmlValueForms::ParseInt32(u"2147483647"), INT32_MAX);
    // The last number is too large even for 64 bits, so an overflow must be noticed and not wrap
    // back into range.
    for (const char16_t* t : {u"7.0", u"2147483648", u"-2147483649", u"", u"-", u"1e3", u"0x10", u"1 2", u"99999999999999999999"})
        EXPECT_THROW(XmlValueForms::ParseInt32(QStringView(t)), FormatException);
}

TEST(XmlValueFormsTest, DoublesIncludingSpecialValues)
{
    EXPECT_EQ(XmlValueForms::ParseDouble(u"1.5E3"), 1500.0);
    EXPECT_EQ(XmlValueForms::ParseDouble(u" -.25 "), -0.25);
    EXPECT_TRUE(std::isinf(XmlValueForms::ParseDouble(u"INF")));
    EXPECT_LT(XmlValueForms::ParseDouble(u"-INF"), 0);
    // NaN is unequal to itself, so EXPECT_EQ could not check this.
    EXPECT_TRUE(std::isnan(XmlValueForms::ParseDouble(u"NaN")));
    // The special values have one spelling each, and a decimal comma is refused whatever the
    // locale.
    for (const char16_t* t : {u"inf", u"nan", u"1,5", u"", u"1e", u"Infinity"})
        EXPECT_THROW(XmlValueForms::ParseDouble(QStringView(t)), FormatException);
    // Exact equality is meant: the text must carry enough digits to give back the very same
    // double, up to 17 for some values.
    for (double v : {0.1, 1.0 / 3.0, 1e300, -2.5, 0.0})
        EXPECT_EQ(XmlValueForms::ParseDouble(XmlValueForms::FormatDouble(v)), v);
    // No more digits than needed: 0.1 must not come out as 0.10000000000000001.
    EXPECT_EQ(XmlValueForms::FormatDouble(0.1), QStringLiteral("0.1"));
}

TEST(XmlValueFormsTest, GuidsInTheNDBAndPForms)
{
    const QUuid id = QUuid::fromString(QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"));
    // Hyphens only (D), braces (B), parentheses (P) and bare digits (N) all give the same id, and
    // the case of the hex digits does not matter.
    for (const char16_t* t : {u"0f8fad5b-d9cb-469f-a165-70867728950e", u"0F8FAD5B-D9CB-469F-A165-70867728950E",
                              u"{0f8fad5b-d9cb-469f-a165-70867728950e}", u"(0f8fad5b-d9cb-469f-a165-70867728950e)",
                              u"0f8fad5bd9cb469fa16570867728950e"})
        EXPECT_EQ(XmlValueForms::ParseGuid(QStringView(t)), id);
    EXPECT_TRUE(XmlValueForms::ParseGuid(u"00000000-0000-0000-0000-000000000000").isNull());
    // In order: closing mark of another kind, one digit short, a letter that is no hex digit, a
    // hyphen moved by one place, a leading space (GUIDs are not trimmed, unlike numbers), nothing
    // at all, and braces around bare digits.
    for (const char16_t* t : {u"{0f8fad5b-d9cb-469f-a165-70867728950e)", u"0f8fad5b-d9cb-469f-a165-70867728950",
                              u"0f8fad5b-d9cb-469f-a165-70867728950g", u"0f8fad5bd-9cb-469f-a165-70867728950e",
                              u" 0f8fad5b-d9cb-469f-a165-70867728950e", u"", u"{0f8fad5bd9cb469fa16570867728950e}"})
        EXPECT_THROW(XmlValueForms::ParseGuid(QStringView(t)), FormatException);
    EXPECT_EQ(XmlValueForms::FormatGuid(id), QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"));
}

TEST(XmlValueFormsTest, DatesKeepTheirKindAndFraction)
{
    const QDateTime utc = XmlValueForms::ParseDateTime(u"2021-03-04T05:06:07.1234567Z");
    EXPECT_EQ(utc.timeSpec(), Qt::UTC);
    // Seven fraction digits are read, but QTime holds milliseconds: .1234567 becomes 123 ms, and
    // the text written back has .123.
    EXPECT_EQ(utc, QDateTime(QDate(2021, 3, 4), QTime(5, 6, 7, 123), Qt::UTC));
    EXPECT_EQ(XmlValueForms::FormatDateTime(utc), QStringLiteral("2021-03-04T05:06:07.123Z"));
    // Trailing zeros of the fraction are dropped, so 500 ms is written as .5 and a whole second
    // gets no point at all.
    EXPECT_EQ(XmlValueForms::FormatDateTime(QDateTime(QDate(2021, 3, 4), QTime(5, 6, 7, 500), Qt::UTC)),
              QStringLiteral("2021-03-04T05:06:07.5Z"));
    EXPECT_EQ(XmlValueForms::FormatDateTime(QDateTime(QDate(2021, 3, 4), QTime(5, 6, 7), Qt::UTC)),
              QStringLiteral("2021-03-04T05:06:07Z"));

    // A numeric offset is not kept: the result is the same instant as local time. Comparing in UTC
    // (05:06:07 less two hours is 03:06:07) makes the check independent of the machine's time
    // zone.
    const QDateTime offset = XmlValueForms::ParseDateTime(u"2021-03-04T05:06:07+02:00");
    EXPECT_EQ(offset.timeSpec(), Qt::LocalTime);
    EXPECT_EQ(offset.toUTC(), QDateTime(QDate(2021, 3, 4), QTime(3, 6, 7), Qt::UTC));
    // A local time round-trips through its offset.
    const QDateTime local(QDate(2022, 7, 1), QTime(12, 0, 0, 250), Qt::LocalTime);
    EXPECT_EQ(XmlValueForms::ParseDateTime(XmlValueForms::FormatDateTime(local)), local);

    EXPECT_EQ(XmlValueForms::ParseDateTime(u"2021-03-04T05:06:07").timeSpec(), Qt::LocalTime);
    EXPECT_EQ(XmlValueForms::ParseDateTime(u"2021-03-04").date(), QDate(2021, 3, 4));
    // Each entry breaks one rule, among them two-digit fields, at most seven fraction digits, a
    // day that exists in its month, and a T between date and time.
    for (const char16_t* t : {u"2021-3-04T05:06:07", u"2021-03-04T05:06:07.12345678Z", u"2021-02-30T00:00:00",
                              u"2021-03-04T25:00:00", u"2021-03-04T05:06:07+2:00", u"2021-03-04 05:06:07",
                              u"2021-03-04T05:06:07.Z", u"yesterday", u""})
        EXPECT_THROW(XmlValueForms::ParseDateTime(QStringView(t)), FormatException);
}

TEST(XmlValueFormsTest, AttributeEscapingKeepsEveryCharacterReadable)
{
    EXPECT_EQ(XmlValueForms::FormatStringForXml(QString()), QString());
    EXPECT_EQ(XmlValueForms::FormatStringForXml(QStringLiteral("a&b\"c'd<e>f")),
              QStringLiteral("a&amp;b&quot;c&apos;d&lt;e&gt;f"));
    // An ampersand is escaped even where it already begins an entity; otherwise the text would
    // read back as a bare "&".
    EXPECT_EQ(XmlValueForms::FormatStringForXml(QStringLiteral("&amp;")), QStringLiteral("&amp;amp;"));
    // An XML reader turns raw line breaks and tabs in an attribute into spaces; character
    // references survive.
    EXPECT_EQ(XmlValueForms::FormatStringForXml(QStringLiteral("a\r\nb\tc")), QStringLiteral("a&#xD;&#xA;b&#x9;c"));
    // Six code units that XML does not allow, the last a high surrogate without its partner. Each
    // becomes one U+FFFD, so the length stays the same.
    const QString forbidden = QStringLiteral("x") + QChar(0x01) + QChar(0x0B) + QChar(0x1F) + QChar(0xFFFE) + QChar(0xFFFF)
                              + QChar(0xD800) + QStringLiteral("y");
    EXPECT_EQ(XmlValueForms::FormatStringForXml(forbidden), QStringLiteral("x") + QString(6, QChar(0xFFFD)) + QStringLiteral("y"));
    // A complete surrogate pair is a valid character and must not be caught by the rule for lone
    // halves.
    EXPECT_EQ(XmlValueForms::FormatStringForXml(QStringLiteral("\U0001F600")), QStringLiteral("\U0001F600"));
    // Element text needs less: quotes and line feeds stay as they are, but a raw carriage return
    // would be lost to the reader's line end handling.
    EXPECT_EQ(XmlValueForms::EscapeText(QStringLiteral("a & <b>\r\n\"'")), QStringLiteral("a &amp; &lt;b&gt;&#xD;\n\"'"));
}
