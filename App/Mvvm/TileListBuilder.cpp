/*
 * Turns a list of title seeds into the order and wording shown on the tiles. Arrange first
 * renames, if asked, by cutting off a prefix the books share and tidying what is left, then sorts,
 * either all together or shelves before books. It holds no state, and each seed carries its Index
 * along, so the caller can find the record again.
 */
#include "Mvvm/TileListBuilder.h"

#include "Model/Helpers/NaturalSortComparer.h"

#include <QLocale>

namespace Quillbeck::Vellix::App::Mvvm {

using Model::Helpers::NaturalSortComparer;

namespace {

struct CharCount
{
    QChar Char;
    int Count = 0;
};

} // namespace

// Counts the letters at each position, ignoring case, and extends the prefix while one letter is
// in more than nine tenths of the titles. Of 4 titles all must agree (3.6), of 20 at least 19
// (18.0). The casing met first is kept.
QString TileListBuilder::CommonPrefix(const std::vector<const QString*>& titles)
{
    const double n = double(titles.size());
    std::vector<std::vector<CharCount>> positions;
    for (const QString* title : titles) {
        if (positions.size() < size_t(title->size()))
            positions.resize(title->size());
        for (qsizetype i = 0; i < title->size(); ++i) {
            const QChar c = title->at(i);
            const QChar lower = c.toLower();
            auto& counts = positions[i];
            auto it = std::find_if(counts.begin(), counts.end(), [&](const CharCount& cc) { return cc.Char.toLower() == lower; });
            if (it == counts.end())
                it = counts.insert(counts.end(), CharCount{c, 0});
            ++it->Count;
        }
    }
    QString prefix;
    for (const auto& counts : positions) {
        const CharCount* best = nullptr;
        for (const auto& cc : counts)
            if (!best || cc.Count > best->Count)
                best = &cc;
        if (!best || best->Char == QLatin1Char('#') || double(best->Count) <= n * 9.0 / 10.0)
            break;
        prefix.append(best->Char);
    }
    // Cutting at the last separator saves digits that happen to agree: "Volume 10" to "Volume 13"
    // share "Volume 1", cut at 6 to "Volume", so the titles become "10" to "13" and not "0" to
    // "3". With no separator after the first character the prefix stays whole.
    qsizetype cut = -1;
    for (const QChar separator : {QLatin1Char('-'), QLatin1Char(' '), QLatin1Char('_'), QLatin1Char('#')})
        cut = std::max(cut, prefix.lastIndexOf(separator));
    if (cut > 0)
        prefix.truncate(cut);
    return prefix;
}

QString TileListBuilder::Tidy(const QString& title)
{
    qsizetype begin = 0;
    qsizetype end = title.size();
    auto trimmed = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('_') || c == QLatin1Char('-'); };
    while (begin < end && trimmed(title.at(begin)))
        ++begin;
    // The test against `begin` stops the scan on a title of separators alone: "---" gives an empty
    // string.
    while (end > begin && trimmed(title.at(end - 1)))
        --end;
    QString tidy = title.mid(begin, end - begin);
    tidy.replace(QLatin1Char('_'), QLatin1Char(' '));
    return tidy;
}

void TileListBuilder::SmartRenameBooks(std::vector<Seed>& seeds, bool isUnfilteredRoot)
{
    std::vector<Seed*> books;
    for (auto& seed : seeds)
        if (seed.IsBook)
            books.push_back(&seed);
    // Shortening needs at least four books, each with a title of nine characters or more.
    const bool allLong = std::all_of(books.begin(), books.end(), [](const Seed* s) { return s->Title.size() > 8; });
    if (!isUnfilteredRoot && books.size() >= 4 && allLong) {
        std::vector<const QString*> titles;
        titles.reserve(books.size());
        for (const Seed* seed : books)
            titles.push_back(&seed->Title);
        const QString prefix = CommonPrefix(titles);
        if (!prefix.isEmpty()) {
            for (Seed* seed : books) {
                // Up to a tenth of the titles may lack the prefix; those are kept whole.
                if (!seed->Title.startsWith(prefix, Qt::CaseInsensitive))
                    continue;
                const QString rest = seed->Title.mid(prefix.size());
                // A title that is the prefix itself ("Chronicles" beside "Chronicles 2")
                // keeps its name rather than becoming empty.
                if (!Tidy(rest).isEmpty())
                    seed->Title = rest;
            }
        }
    }
    for (Seed* seed : books) {
        // A name made only of separators ("---", "__") would leave a tile without a title.
        const QString tidy = Tidy(seed->Title);
        if (!tidy.isEmpty())
            seed->Title = tidy;
    }
}

std::vector<TileListBuilder::Seed> TileListBuilder::Arrange(std::vector<Seed> seeds, const Options& options)
{
    // Renaming comes before sorting, so the order follows the titles the user sees.
    if (options.SmartRename)
        SmartRenameBooks(seeds, options.IsUnfilteredRoot);
    auto title = [](const Seed& seed) -> const QString& { return seed.Title; };
    if (!options.SortFoldersFirst) {
        NaturalSortComparer::SortBy(seeds, title);
        return seeds;
    }
    std::vector<Seed> shelves;
    std::vector<Seed> books;
    for (auto& seed : seeds)
        (seed.IsBook ? books : shelves).push_back(std::move(seed));
    NaturalSortComparer::SortBy(shelves, title);
    NaturalSortComparer::SortBy(books, title);
    shelves.insert(shelves.end(), std::make_move_iterator(books.begin()), std::make_move_iterator(books.end()));
    return shelves;
}

} // namespace Quillbeck::Vellix::App::Mvvm
