#pragma once
#include "Framework/Utils/StableSort.h"

#include <QCollator>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace Quillbeck::Vellix::Model::Helpers {

// Compares names so that digit runs compare as numbers ("page 2" before "page 10"). Only the
// ASCII digits 0-9 form numbers; other scripts' digits are text.
//
// The comparison is not a strict weak order ("page007" equals "page7" and "page7x", yet
// "page7x" is after "page7"), so never hand it to std::sort: sort with Sort/SortBy, a stable
// merge sort that stays defined for such a comparison.
//
// Each name is split once and cached for the comparer's life; one comparer per sort, one
// thread at a time.
class NaturalSortComparer
{
public:
    explicit NaturalSortComparer(bool inAscendingOrder = true);
    NaturalSortComparer(const NaturalSortComparer&) = delete;
    NaturalSortComparer& operator=(const NaturalSortComparer&) = delete;

    // Negative, zero or positive.
    int Compare(const QString& x, const QString& y);
    int operator()(const QString& x, const QString& y) { return Compare(x, y); }
    // Drops the cache; the comparer is not used afterwards.
    void Dispose();

    static void Sort(QStringList& names, bool inAscendingOrder = true);
    // Sorts items by the name keyOf(item) gives, stably.
    template <typename Container, typename KeyOf>
    static void SortBy(Container& items, KeyOf keyOf, bool inAscendingOrder = true)
    {
        NaturalSortComparer comparer(inAscendingOrder);
        Framework::Utils::StableSort(items, [&](const auto& a, const auto& b) {
            return comparer.Compare(keyOf(a), keyOf(b));
        });
    }

    // The parts a name is compared by: text, digits, text, ... (text parts may be empty).
    static QStringList SplitIntoParts(const QString& name);

private:
    struct Part
    {
        QString text;
        QString upper;
        bool isSeparator = false; // "." or ","
        bool isNumber = false;
        qint32 number = 0;
    };
    using Parts = QList<Part>;

    static QString ReplaceSpaceThatArentBetweenTwoNumbers(const QString& name);
    static bool AreEqual(const Part& left, const Part& right);
    int PartCompare(const Part& left, const Part& right) const;
    const Parts& PartsOf(const QString& name);

    bool isAscending;
    std::unique_ptr<QHash<QString, Parts>> table;
    QCollator _collator;
};

} // namespace Quillbeck::Vellix::Model::Helpers
