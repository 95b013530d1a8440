#pragma once
#include "Framework/Utils/StableSort.h"

#include <QCollator>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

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
    // Sorts items by the name keyOf(item) gives, stably. Each name is split once, up front.
    template <typename Container, typename KeyOf>
    static void SortBy(Container& items, KeyOf keyOf, bool inAscendingOrder = true)
    {
        NaturalSortComparer comparer(inAscendingOrder);
        std::vector<Keyed> keyed;
        keyed.reserve(std::size(items));
        std::size_t index = 0;
        for (const auto& item : items)
            keyed.push_back(comparer.KeyOf(keyOf(item), index++));
        Framework::Utils::StableSort(keyed, [&](const Keyed& a, const Keyed& b) { return comparer.Compare(a, b); });
        std::vector<std::size_t> order;
        order.reserve(keyed.size());
        for (const Keyed& k : keyed)
            order.push_back(k.index);
        Permute(items, order);
    }

    // The parts a name is compared by: text, digits, text, ... (text parts may be empty).
    static QStringList SplitIntoParts(const QString& name);

private:
    struct Part;
    using Parts = QList<Part>;
    // A name with its parts, for sorts that split every name before comparing any.
    struct Keyed
    {
        Parts parts;
        std::size_t index;
    };
    Keyed KeyOf(const QString& name, std::size_t index);
    int Compare(const Keyed& x, const Keyed& y) const;
    int CompareParts(const Parts& xParts, const Parts& yParts) const;

    template <typename Container>
    static void Permute(Container& items, const std::vector<std::size_t>& order)
    {
        using T = std::decay_t<decltype(*std::begin(items))>;
        std::vector<T> moved;
        moved.reserve(order.size());
        auto begin = std::begin(items);
        for (std::size_t from : order)
            moved.push_back(std::move(*std::next(begin, static_cast<std::ptrdiff_t>(from))));
        std::size_t i = 0;
        for (auto& slot : items)
            slot = std::move(moved[i++]);
    }

    // Part texts are interned: equal texts have equal ids, and the id finds the text and its
    // upper-case form.
    struct Part
    {
        qint32 textId = 0;
        qint32 number = 0;
        bool isSeparator = false; // "." or ","
        bool isNumber = false;
    };

    static QString ReplaceSpaceThatArentBetweenTwoNumbers(const QString& name);
    static bool AreEqual(const Part& left, const Part& right);
    int PartCompare(const Part& left, const Part& right) const;
    const Parts& PartsOf(const QString& name);

    bool isAscending;
    std::unique_ptr<QHash<QString, Parts>> table;
    // One shared copy of each distinct part text with its upper-case form, so that equal
    // parts are usually recognised by their shared data alone.
    QHash<QString, qint32> _idOf;
    QList<QString> _texts;
    QList<QString> _uppers;
    QCollator _collator;
};

} // namespace Quillbeck::Vellix::Model::Helpers
