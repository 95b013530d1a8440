// Natural ordering of book and page names against Qt's own numeric collation of the same
// names, in the same run (the collator is the baseline; compare the two times).
#include "Model/Helpers/NaturalSortComparer.h"

#include <QCollator>
#include <QLocale>
#include <QRandomGenerator>
#include <QStringList>
#include <benchmark/benchmark.h>

#include <algorithm>

using Quillbeck::Vellix::Model::Helpers::NaturalSortComparer;

namespace {

// Series titles with issues, volumes and years as libraries hold them, and page names of
// archives with chapters, padded and unpadded numbers and double pages.
QStringList RealisticNames(int count)
{
    static const char* series[] = {"Saga", "Batman - The Long Halloween", "Astérix le Gaulois", "One Piece",
                                   "Sandman", "Watchmen", "Spider-Man 2099", "Les Cités obscures",
                                   "Akira", "Y - The Last Man", "Blacksad", "Tintin"};
    // The fixed seed makes two calls with the same count return the same names in the same order,
    // which the comparison of the two sorts relies on.
    QRandomGenerator random(20261226);
    QStringList names;
    names.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QString title = QString::fromUtf8(series[random.bounded(int(std::size(series)))]);
        // The upper bound is exclusive, so numbers run from 1 to 399.
        const int number = random.bounded(1, 400);
        switch (random.bounded(6)) {
        case 0:
            names << QStringLiteral("%1 %2 (%3) (Digital).cbz").arg(title).arg(number).arg(1990 + random.bounded(35));
            break;
        case 1:
            // Padded to three digits, 7 becomes #007. The Tome names below leave it as 7, so there
            // a plain text order would put 10 before 7.
            names << QStringLiteral("%1 v%2 #%3.cbr").arg(title).arg(random.bounded(1, 12)).arg(number, 3, 10, QLatin1Char('0'));
            break;
        case 2:
            names << QStringLiteral("%1 Tome %2.pdf").arg(title).arg(number);
            break;
        case 3:
            names << QStringLiteral("Chapter %1/page_%2.jpg").arg(random.bounded(1, 40)).arg(number, 3, 10, QLatin1Char('0'));
            break;
        case 4:
            names << QStringLiteral("%1 - %2 %3.jpg").arg(title).arg(random.bounded(1, 20)).arg(number);
            break;
        default:
            // A double page, such as p7-8.png for number 7.
            names << QStringLiteral("p%1-%2.png").arg(number).arg(number + 1);
            break;
        }
    }
    return names;
}

void BM_NaturalSort(benchmark::State& state)
{
    const QStringList names = RealisticNames(int(state.range(0)));
    for (auto _ : state) {
        QStringList copy = names;
        // The assignment above only shares the list's data; detaching copies it here. Each pass
        // must start from the unsorted order, since sorting one list repeatedly would measure
        // sorted input from the second pass on. The copy is inside the timed loop in both
        // benchmarks, so it adds the same cost to each.
        copy.detach();
        NaturalSortComparer::Sort(copy);
        benchmark::DoNotOptimize(copy.constData());
    }
    // Counts names rather than passes, so the report shows names sorted per second.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_CollatorNumericSort(benchmark::State& state)
{
    const QStringList names = RealisticNames(int(state.range(0)));
    QCollator collator{QLocale()};
    // Compares runs of digits by value, so "Tome 9" comes before "Tome 10"; without it the
    // baseline would do a simpler job than natural sorting.
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    for (auto _ : state) {
        QStringList copy = names;
        copy.detach();
        // The collator itself is the comparator: called with two strings, it tells whether the
        // first sorts before the second. Names it finds equal keep their order.
        std::stable_sort(copy.begin(), copy.end(), collator);
        benchmark::DoNotOptimize(copy.constData());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(BM_NaturalSort)->Arg(10000)->Unit(benchmark::kMillisecond);
// Keep this count equal to the one above, or the two benchmarks sort different lists.
BENCHMARK(BM_CollatorNumericSort)->Arg(10000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
