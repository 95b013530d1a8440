/*
 * Decides from the whole list of page names whether natural or plain text order suits it, then
 * sorts it in place. MustUseNaturalSort splits the names into text and digit parts, counts at
 * which part index neighbouring names differ most often, and takes that index for the page number.
 * It then looks at the zero padding and the spread of the values found there. A list it cannot
 * decide on gets the plain order.
 */
#include "Model/Helpers/PageNumberSorter.h"

#include "Framework/Utils/StableSort.h"
#include "Model/Helpers/NaturalSortComparer.h"

#include <QCollator>
#include <QHash>
#include <QLocale>

#include <optional>

namespace Quillbeck::Vellix::Model::Helpers {

namespace {

bool IsDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Digit runs become parts of their own; blanks stay where they are.
QStringList SplitDigits(const QString& name)
{
    QStringList parts;
    QString text;
    for (qsizetype i = 0; i < name.size();) {
        if (IsDigit(name[i])) {
            // Appended even when empty, so that a digit run has an odd index in every name and the
            // same index means the same kind of part.
            parts.append(text);
            text.clear();
            qsizetype end = i;
            while (end < name.size() && IsDigit(name[end]))
                ++end;
            parts.append(name.mid(i, end - i));
            i = end;
        } else {
            text.append(name[i++]);
        }
    }
    parts.append(text);
    return parts;
}

// Gives no value for text, for an empty part and for a digit run that does not fit 32 bits.
std::optional<qint32> ToInt(const QString& part)
{
    if (part.isEmpty() || !IsDigit(part[0]))
        return std::nullopt;
    bool ok = false;
    const qint32 value = part.toInt(&ok);
    return ok ? std::optional<qint32>(value) : std::nullopt;
}

// Thrown to leave the nested loops of MustUseNaturalSort and caught there, where it means plain
// order.
struct Undecidable
{
};

} // namespace

bool PageNumberSorter::MustUseNaturalSort(const QStringList& pages)
{
    try {
        QHash<QString, QStringList> partsOf;
        QStringList order;
        QList<int> counters;
        qsizetype pageNumberPosition = 0;
        qsizetype longestNumber = 0;
        qsizetype mostLeadingZeros = 0;
        int numbersWithLeadingZeros = 0;
        int numbersExamined = 0;

        for (qsizetype index = 0; index < pages.size(); ++index) {
            const QString& page = pages[index];
            const QStringList parts = SplitDigits(page);
            // One counter for each part index, as many as the longest name so far has parts.
            while (counters.size() < parts.size())
                counters.append(0);
            // The previous page was inserted at the end of the last round. The pointer is used
            // only before this round's insert, which may move the entries.
            const QStringList* previous = index > 0 ? &partsOf[pages[index - 1]] : nullptr;
            for (qsizetype p = 0; p < parts.size(); ++p) {
                if (previous && p < previous->size() && (*previous)[p] != parts[p])
                    ++counters[p];
                // The position is worked out again after each part, from the differences seen so
                // far; on a tie the lowest index wins.
                pageNumberPosition = 0;
                for (qsizetype c = 1; c < counters.size(); ++c)
                    if (counters[c] > counters[pageNumberPosition])
                        pageNumberPosition = c;
                const auto number = ToInt(parts[p]);
                // While no difference has been seen the position is 0, a text part, so the first
                // page adds nothing to these figures.
                if (number && p == pageNumberPosition) {
                    const qsizetype length = parts[p].size();
                    longestNumber = std::max(longestNumber, length);
                    qsizetype kept = length;
                    qsizetype start = 0;
                    // The last digit is kept even if it is a zero: "000" has two leading zeros and
                    // "0" has none.
                    while (kept > 1 && parts[p][start] == QLatin1Char('0')) {
                        ++start;
                        --kept;
                    }
                    const qsizetype leadingZeros = length - kept;
                    mostLeadingZeros = std::max(mostLeadingZeros, leadingZeros);
                    if (leadingZeros > 0)
                        ++numbersWithLeadingZeros;
                    ++numbersExamined;
                }
            }
            // The same name twice: no way to tell the pages apart.
            if (partsOf.contains(page))
                throw Undecidable{};
            partsOf.insert(page, parts);
            order.append(page);
        }

        // With "001" to "120" the most leading zeros are 2 and the longest number is 3, so the
        // names are padded to one width and text order is right. With "01" to "100" it is 1
        // against 3, and the share of padded numbers decides.
        if (mostLeadingZeros > 0) {
            if (mostLeadingZeros == longestNumber - 1)
                return false;
            // Single precision, as the decision always was: 4 in 5 counts as above 0.8.
            const float share = static_cast<float>(numbersWithLeadingZeros) / static_cast<float>(numbersExamined);
            // As a float, 4/5 widens to about 0.800000012, which is above the double 0.8.
            if (static_cast<double>(share) > 0.8)
                return false;
        }

        QList<qint64> values;
        qint64 sum = 0;
        int counted = 0;
        for (const QString& page : order) {
            const QStringList& parts = partsOf[page];
            // A name too short to have a part at this position keeps -1 and stays out of the
            // average.
            qint64 value = -1;
            if (pageNumberPosition < parts.size()) {
                const auto number = ToInt(parts[pageNumberPosition]);
                // If the names differ most in their text, the position is a text index and the
                // decision ends here.
                if (!number)
                    throw Undecidable{};
                value = *number;
            }
            values.append(value);
            if (value >= 0) {
                sum += value;
                ++counted;
            }
        }
        // An empty list gets here; leaving now avoids a division by zero.
        if (counted == 0)
            throw Undecidable{};
        const double average = static_cast<double>(sum) / counted;
        // For 1, 2, 3 and 2015 the average is 505.25, and 2015 is above three times that, 1515.75,
        // so the list keeps text order.
        for (qint64 value : values)
            if (static_cast<double>(value) > 3 * average)
                return false;
        return true;
    } catch (const Undecidable&) {
        return false;
    }
}

void PageNumberSorter::Sort(QStringList& pages)
{
    if (pages.isEmpty())
        return;
    if (MustUseNaturalSort(pages)) {
        NaturalSortComparer::Sort(pages, true);
        return;
    }
    // This collator does not read digits as numbers, so "10" comes before "2".
    const QCollator collator{QLocale()};
    Framework::Utils::StableSort(pages,
                                 [&](const QString& a, const QString& b) { return collator.compare(a, b); });
}

} // namespace Quillbeck::Vellix::Model::Helpers
