/*
 * Orders names by cutting each into alternating text and digit parts and comparing the first pair
 * of parts that differs. PartsOf cuts a name once and keeps the result in table, while _idOf,
 * _texts and _uppers intern the part texts so that most equality tests are a comparison of two
 * integers. Both Compare overloads end in CompareParts, which alone applies the sort direction.
 */
#include "Model/Helpers/NaturalSortComparer.h"

#include "Framework/Utils/Exceptions.h"

#include <QLocale>

namespace Quillbeck::Vellix::Model::Helpers {

namespace {
bool IsDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}
} // namespace

NaturalSortComparer::NaturalSortComparer(bool inAscendingOrder)
    : isAscending(inAscendingOrder), table(std::make_unique<QHash<QString, Parts>>()), _collator(QLocale())
{
}

// The interned texts go together with the table, because cached parts hold ids into them. Keyed
// copies made earlier hold such ids too, so they cannot be compared after this call.
void NaturalSortComparer::Dispose()
{
    if (table)
        table->clear();
    table.reset();
    _idOf.clear();
    _texts.clear();
    _uppers.clear();
}

// The blanks between two numbers become one "_" ("1 2" -> "1_2", matches do not overlap:
// "1 2 3" -> "1_2 3"); every other blank goes.
QString NaturalSortComparer::ReplaceSpaceThatArentBetweenTwoNumbers(const QString& name)
{
    QString out;
    out.reserve(name.size());
    const qsizetype n = name.size();
    qsizetype i = 0;
    while (i < n) {
        if (!IsDigit(name[i])) {
            if (name[i] != QLatin1Char(' '))
                out.append(name[i]);
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < n && IsDigit(name[end]))
            ++end;
        out.append(QStringView(name).mid(i, end - i));
        qsizetype blanks = end;
        while (blanks < n && name[blanks] == QLatin1Char(' '))
            ++blanks;
        // A run of blanks between two numbers counts as one gap, so "1   2" also gives "1_2".
        // Without the "_" the two numbers would fuse into 12.
        if (blanks > end && blanks < n && IsDigit(name[blanks])) {
            out.append(QLatin1Char('_'));
            qsizetype second = blanks;
            while (second < n && IsDigit(name[second]))
                ++second;
            out.append(QStringView(name).mid(blanks, second - blanks));
            // Continuing behind the second number means it cannot open another pair: in "1 2 3"
            // the blank before the 3 is dropped and the result is "1_23".
            i = second;
        } else {
            i = end;
        }
    }
    return out;
}

QStringList NaturalSortComparer::SplitIntoParts(const QString& name)
{
    const QString joined = ReplaceSpaceThatArentBetweenTwoNumbers(name);
    QStringList parts;
    QString text;
    qsizetype i = 0;
    const qsizetype n = joined.size();
    while (i < n) {
        if (IsDigit(joined[i])) {
            // The text is appended even when empty, so digits sit at odd indexes and text at even
            // ones: "12a" gives "", "12", "a". Two names therefore meet text with text and digits
            // with digits.
            parts.append(text);
            text.clear();
            qsizetype end = i;
            while (end < n && IsDigit(joined[end]))
                ++end;
            parts.append(joined.mid(i, end - i));
            i = end;
        } else {
            text.append(joined[i++]);
        }
    }
    parts.append(text);
    return parts;
}

// The reference points into the hash and holds only until another name is inserted.
const NaturalSortComparer::Parts& NaturalSortComparer::PartsOf(const QString& name)
{
    if (!table)
        throw Framework::Utils::InvalidOperationException("comparer used after Dispose");
    auto it = table->constFind(name);
    if (it != table->cend())
        return *it;
    Parts parts;
    const QLocale locale;
    for (QString& text : SplitIntoParts(name)) {
        Part part;
        part.isSeparator = text == QLatin1String(".") || text == QLatin1String(",");
        if (!text.isEmpty() && IsDigit(text[0])) {
            bool ok = false;
            part.number = text.toInt(&ok);
            part.isNumber = ok; // too long for 32 bits: compared as text
        }
        auto known = _idOf.constFind(text);
        if (known == _idOf.cend()) {
            // The id is the index the text is about to get in _texts, so _texts and _uppers must
            // grow together, once for each new text. The key is copied before the text is moved
            // away below.
            known = _idOf.insert(text, static_cast<qint32>(_texts.size()));
            _uppers.append(part.isNumber ? text : locale.toUpper(text));
            _texts.append(std::move(text));
        }
        part.textId = known.value();
        parts.append(part);
    }
    return *table->insert(name, std::move(parts));
}

bool NaturalSortComparer::AreEqual(const Part& left, const Part& right)
{
    // "." and "," count as the same part, so "1.5" and "1,5" compare as equal.
    if (left.isSeparator && right.isSeparator)
        return true;
    return left.textId == right.textId;
}

int NaturalSortComparer::PartCompare(const Part& left, const Part& right) const
{
    // A lone separator comes after other text, even empty text: "1" is before "1.5", although
    // names with fewer parts otherwise come last.
    if (left.isSeparator && !right.isSeparator)
        return 1;
    if (right.isSeparator && !left.isSeparator)
        return -1;
    if (left.isNumber && right.isNumber)
        return left.number < right.number ? -1 : (left.number > right.number ? 1 : 0);
    // Text gets here, and so do digit runs too long for 32 bits. Collating the upper-case forms
    // makes letter case irrelevant to the order.
    return _collator.compare(_uppers[left.textId], _uppers[right.textId]);
}

int NaturalSortComparer::CompareParts(const Parts& xParts, const Parts& yParts) const
{
    const qsizetype common = std::min(xParts.size(), yParts.size());
    int result = 0;
    for (qsizetype i = 0; i < common; ++i) {
        // The first differing part decides even when it compares as 0: "007" and "7" have
        // different ids but equal values, so whatever follows them is not looked at.
        if (!AreEqual(xParts[i], yParts[i])) {
            result = PartCompare(xParts[i], yParts[i]);
            return isAscending ? result : -result;
        }
    }
    // The name with fewer parts comes after ("Batman" after "Batman 2").
    if (xParts.size() < yParts.size())
        result = 1;
    else if (xParts.size() > yParts.size())
        result = -1;
    return isAscending ? result : -result;
}

int NaturalSortComparer::Compare(const QString& x, const QString& y)
{
    if (x == y)
        return 0;
    // A copy of the (implicitly shared) list: inserting y may rehash the table.
    const Parts xParts = PartsOf(x);
    return CompareParts(xParts, PartsOf(y));
}

NaturalSortComparer::Keyed NaturalSortComparer::KeyOf(const QString& name, std::size_t index)
{
    // The copied list shares its data with the cache and stays valid when later names rehash the
    // table.
    return Keyed{PartsOf(name), index};
}

int NaturalSortComparer::Compare(const Keyed& x, const Keyed& y) const
{
    // The same name shares one cached list of parts.
    if (x.parts.constData() == y.parts.constData())
        return 0;
    return CompareParts(x.parts, y.parts);
}

void NaturalSortComparer::Sort(QStringList& names, bool inAscendingOrder)
{
    // Descending order negates each comparison and does not reverse the list, so names that
    // compare as equal keep their input order either way.
    SortBy(names, [](const QString& name) -> const QString& { return name; }, inAscendingOrder);
}

} // namespace Quillbeck::Vellix::Model::Helpers
