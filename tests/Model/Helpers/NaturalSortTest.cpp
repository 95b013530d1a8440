/*
 * Tests the comparison that orders names by the numbers in them, and the page sorter that chooses
 * between that order and plain text order. Names are split into text and digit parts, and the
 * parts are then compared in turn. Because the comparison isn't transitive, sorting is tested
 * separately for losing nothing and for keeping ties in their input order. The sorter's choice is
 * tested through a probe class, its visible result through Sort.
 */
#include "Model/Helpers/NaturalSortComparer.h"
#include "Model/Helpers/PageNumberSorter.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace Quillbeck::Vellix::Model::Helpers {
// Reaches the private decision so that it is tested on its own.
class PageNumberSorterProbe
{
public:
    // This compiles only while PageNumberSorter grants access to a class of exactly this name in
    // this namespace.
    static bool MustUseNaturalSort(const QStringList& pages) { return PageNumberSorter::MustUseNaturalSort(pages); }
};
} // namespace Quillbeck::Vellix::Model::Helpers

using namespace Quillbeck::Vellix::Model::Helpers;

// GoogleTest finds PrintTo by argument-dependent lookup, so it must sit in the namespace of
// QString, which these macros open if Qt was built with one.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

// Reduces a result to -1, 0 or 1, so that expectations don't depend on its size.
int Sign(int v)
{
    return (v > 0) - (v < 0);
}

// A new comparer for each call means that no cached parts carry over from one pair to the next.
int Compare(const QString& x, const QString& y, bool ascending = true)
{
    NaturalSortComparer comparer(ascending);
    return Sign(comparer.Compare(x, y));
}

// Both ends are included, and width pads with zeros: from 1 to 12 with width 2 gives p01.jpg to
// p12.jpg.
QStringList Numbered(const QString& pattern, int from, int to, int width = 0)
{
    QStringList list;
    for (int i = from; i <= to; ++i)
        list << pattern.arg(i, width, 10, QLatin1Char('0'));
    return list;
}

} // namespace

// Text parts are kept even when empty, so in these results numbers stand at odd indexes and meet
// numbers when parts are compared by position. In "1 2 3" the first match uses up the 2, so the
// second blank has no digit left before it and is dropped, leaving 1, "_" and 23.
TEST(NaturalSortComparer, SplitsIntoTextAndDigitParts)
{
    EXPECT_EQ(NaturalSortComparer::SplitIntoParts("12"), (QStringList{"", "12", ""}));
    EXPECT_EQ(NaturalSortComparer::SplitIntoParts("Batman"), (QStringList{"Batman"}));
    EXPECT_EQ(NaturalSortComparer::SplitIntoParts("Batman 2"), (QStringList{"Batman", "2", ""}));
    // Blanks between numbers become one "_", without overlapping matches; other blanks go.
    EXPECT_EQ(NaturalSortComparer::SplitIntoParts("1 2 3"), (QStringList{"", "1", "_", "23", ""}));
    EXPECT_EQ(NaturalSortComparer::SplitIntoParts("Vol  1   2 x"), (QStringList{"Vol", "1", "_", "2", "x"}));
    EXPECT_EQ(NaturalSortComparer::SplitIntoParts(""), (QStringList{""}));
}

TEST(NaturalSortComparer, NumbersCompareByValueAndTextIgnoresCase)
{
    struct Case
    {
        QString x, y;
        int expected;
    };
    // The first pair of parts whose texts differ decides, even if it is a tie. For page007 and
    // page7x that pair is 007 and 7, equal as numbers, so the x is never reached. For page7x and
    // page7 the sevens are identical, so x against an empty part decides. A name that runs out of
    // parts goes last, which puts Batman after Batman 2.
    const Case cases[] = {
        {"page 2", "page 10", -1},
        {"page 10", "page 2", 1},
        {"Vol 1 2", "Vol 1_2", 0},
        {"Vol 1.5", "Vol 1,5", 0},
        {"page007", "page7x", 0},
        {"page007", "page7", 0},
        {"page7x", "page7", 1},
        {"Batman", "Batman 2", 1},
        {"Batman 2", "Batman", -1},
        {"1.5", "1a", 1},
        {"1a", "1.5", -1},
        {"abc", "ABC", 0},
        {"abc", "abd", -1},
        // A case difference in the first part decides, as a tie, before the numbers.
        {"saga 2", "Saga 1", 0},
        {"same", "same", 0},
        // Too long for 32 bits: compared as text, so "1000..." comes before "99...".
        {"p100000000000", "p99999999999", -1},
        {"p2147483647", "p2147483646", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Compare(c.x, c.y), c.expected) << c.x.toStdString() << " vs " << c.y.toStdString();
}

TEST(NaturalSortComparer, DescendingNegatesEveryNonZeroResult)
{
    const std::pair<QString, QString> pairs[] = {
        {"page 2", "page 10"}, {"Batman", "Batman 2"}, {"1.5", "1a"}, {"abc", "ABC"}, {"x", "x"}, {"a", "b"}};
    // A tie has to stay a tie in both directions, which negation gives.
    for (const auto& [x, y] : pairs)
        EXPECT_EQ(Compare(x, y, false), -Compare(x, y, true)) << x.toStdString() << " vs " << y.toStdString();
}

TEST(NaturalSortComparer, OnlyAsciiDigitsAreNumbers)
{
    // Arabic-Indic and full-width digits are text: no numeric order, no "_" between them.
    const QString arabic10 = QString::fromUtf8("p\u0661\u0660");  // ١٠
    const QString arabic9 = QString::fromUtf8("p\u0669");          // ٩
    // QChar::isDigit accepts these characters, so a split built on it would fail here.
    EXPECT_EQ(NaturalSortComparer::SplitIntoParts(arabic10), (QStringList{arabic10}));
    EXPECT_EQ(NaturalSortComparer::SplitIntoParts(QString::fromUtf8("\u0661 \u0662")),
              (QStringList{QString::fromUtf8("\u0661\u0662")}));
    EXPECT_EQ(NaturalSortComparer::SplitIntoParts(QString::fromUtf8("p\uFF11\uFF10")).size(), 1);
    // As text, "١٠" sorts before "٩" (code point order), unlike the numbers 10 and 9.
    EXPECT_EQ(Compare(arabic10, arabic9), -1);
    EXPECT_EQ(Compare("p10", "p9"), 1);
}

TEST(NaturalSortComparer, SortIsWellDefinedForTheNonTransitiveComparison)
{
    // page007 ~ page7 and page007 ~ page7x, but page7x < page7: std::sort may crash on this.
    QStringList base{"page7", "page007", "page7x", "page07", "page7 x", "page10", "page1", "page 7"};
    // The fixed seed makes every run sort the same lists.
    QRandomGenerator random(42);
    for (int round = 0; round < 200; ++round) {
        QStringList names;
        // Forty draws from eight names guarantee duplicates in each list.
        for (int i = 0; i < 40; ++i)
            names << base[random.bounded(base.size())];
        QStringList sorted = names;
        NaturalSortComparer::Sort(sorted);
        QStringList a = sorted, b = names;
        // Plain QString order is a proper ordering, so std::sort is fine for comparing the
        // contents.
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        ASSERT_EQ(a, b); // a permutation: nothing lost or duplicated
    }
    // Names the comparison orders consistently still come out in order around the others.
    QStringList names{"page10", "page7", "page1", "page007", "page2"};
    NaturalSortComparer::Sort(names);
    // page7 and page007 tie, so they keep their input order.
    EXPECT_EQ(names, (QStringList{"page1", "page2", "page7", "page007", "page10"}));
}

TEST(NaturalSortComparer, SortsBooksStablyAndDescending)
{
    QStringList names{"Saga 10", "Saga 2", "Saga 02", "Saga 1", "Batman", "Batman 2"};
    NaturalSortComparer::Sort(names);
    EXPECT_EQ(names, (QStringList{"Batman 2", "Batman", "Saga 1", "Saga 2", "Saga 02", "Saga 10"}));
    // Descending isn't the ascending list reversed: Saga 2 and Saga 02 tie and stay in the order
    // they came in.
    NaturalSortComparer::Sort(names, false);
    EXPECT_EQ(names, (QStringList{"Saga 10", "Saga 2", "Saga 02", "Saga 1", "Batman", "Batman 2"}));

    struct Item
    {
        QString title;
        int id;
    };
    std::vector<Item> items{{"b 10", 1}, {"b 9", 2}, {"a", 3}, {"b 9", 4}};
    NaturalSortComparer::SortBy(items, [](const Item& i) { return i.title; });
    std::vector<int> ids;
    for (const auto& i : items)
        ids.push_back(i.id);
    // The two items titled "b 9" keep their order, 2 before 4, and "b 10" follows them by value.
    EXPECT_EQ(ids, (std::vector<int>{3, 2, 4, 1}));
}

TEST(NaturalSortComparer, DisposeDropsTheCache)
{
    NaturalSortComparer comparer(true);
    EXPECT_LT(comparer.Compare("a 1", "a 2"), 0);
    comparer.Dispose();
    comparer.Dispose();
    // Identical names are still answered after Dispose, while different ones throw. A second
    // Dispose does no harm.
    EXPECT_EQ(comparer.Compare("same", "same"), 0);
    EXPECT_THROW(comparer.Compare("a 1", "a 2"), std::logic_error);
}

TEST(PageNumberSorter, DecidesBetweenNaturalAndTextOrder)
{
    struct Case
    {
        const char* what;
        QStringList pages;
        bool natural;
    };
    // The average is (78 + 1999) / 13, about 160, so 1999 is far above three times that.
    QStringList outlier = Numbered("p%1.jpg", 1, 12);
    outlier << "p1999.jpg";
    QStringList mixedPadding = Numbered("p%1.jpg", 1, 9);
    mixedPadding << "p010.jpg" << "p011.jpg";
    // Five of the six numbers are padded, 5 / 6 = 0.83.
    QStringList mostlyPadded = Numbered("p%1.jpg", 1, 5, 3);
    mostlyPadded << "p6.jpg";
    // Natural order is needed where text order would go wrong: unpadded, p10 would come before p2,
    // while p02 and p10 already sort correctly as text.
    const Case cases[] = {
        {"padded to two digits", Numbered("p%1.jpg", 1, 12, 2), false},
        {"not padded", Numbered("p%1.jpg", 1, 12), true},
        {"an outlier above 3x the average", outlier, false},
        {"the same name twice", {"p1.jpg", "p2.jpg", "p1.jpg"}, false},
        {"zero-padded wider than needed, mixed", mixedPadding, true},
        {"4 in 5 numbers padded counts as above 0.8", mostlyPadded, false},
        {"no numbers at all", {"a.jpg", "b.jpg"}, false},
        {"one page", {"p1.jpg"}, false},
        {"volume and page, page varies", Numbered("Vol 3 - p%1.jpg", 1, 15), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PageNumberSorterProbe::MustUseNaturalSort(c.pages), c.natural) << c.what;
}

TEST(PageNumberSorter, Sorts)
{
    QStringList pages = Numbered("p%1.jpg", 1, 12);
    std::reverse(pages.begin(), pages.end());
    PageNumberSorter::Sort(pages);
    EXPECT_EQ(pages, Numbered("p%1.jpg", 1, 12));

    // Padded names keep the text order.
    QStringList padded{"p10.jpg", "p02.jpg", "p01.jpg", "p11.jpg", "p12.jpg", "p03.jpg"};
    PageNumberSorter::Sort(padded);
    EXPECT_EQ(padded, (QStringList{"p01.jpg", "p02.jpg", "p03.jpg", "p10.jpg", "p11.jpg", "p12.jpg"}));

    // Lists of one page or none must come through unchanged.
    QStringList one{"only.jpg"};
    PageNumberSorter::Sort(one);
    EXPECT_EQ(one, QStringList{"only.jpg"});
    QStringList empty;
    PageNumberSorter::Sort(empty);
    EXPECT_TRUE(empty.isEmpty());
}
