/*
 * Lays page indexes out in rows of one or two slots and pairs them again around a wide page. Build
 * makes the first layout; ApplySpread finds the page with RowOf, edits a copy and hands it back
 * only if IsValid accepts it. The two Shift helpers refill the rows after or before the page,
 * leaving pages named by KnownSpreads alone in their rows. An empty slot or a negative index means
 * no page, and nothing is remembered between calls.
 */
#include "Mvvm/ReadSpreads.h"

#include <set>
#include <vector>

namespace Quillbeck::Vellix::App::Mvvm {

std::vector<SpreadRow> ReadSpreads::Build(Model::PageMode mode, int pageCount)
{
    std::vector<SpreadRow> rows;
    if (pageCount <= 0)
        return rows;
    if (mode == Model::PageMode::OnePage) {
        for (int j = 0; j < pageCount; ++j)
            rows.push_back({j, std::nullopt});
        return rows;
    }
    // Starting at -1 puts a blank beside the cover: four pages become (-1, 0), (1, 2), (3), the
    // last page standing alone because no partner is left.
    int j = mode == Model::PageMode::TwoPagesWithCover ? -1 : 0;
    while (j <= pageCount - 1) {
        if (j >= pageCount - 1) {
            rows.push_back({j, std::nullopt});
            ++j;
        } else {
            rows.push_back({j, j + 1});
            j += 2;
        }
    }
    return rows;
}

int ReadSpreads::RowOf(const std::vector<SpreadRow>& rows, int page)
{
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].First == page || rows[i].Second == page)
            return int(i);
    return -1;
}

bool ReadSpreads::IsValid(const std::vector<SpreadRow>& rows, int pageCount)
{
    // Counts how often each page appears. Blanks are skipped, an index past the end fails at once,
    // and a missing or doubled page shows as a count other than 1.
    std::vector<int> seen(size_t(std::max(pageCount, 0)), 0);
    for (const SpreadRow& row : rows) {
        bool hasPage = false;
        for (const std::optional<int>& slot : {row.First, row.Second}) {
            if (!slot || *slot < 0)
                continue;
            if (*slot >= pageCount)
                return false;
            ++seen[size_t(*slot)];
            hasPage = true;
        }
        if (!hasPage)
            return false;
    }
    for (int count : seen)
        if (count != 1)
            return false;
    return true;
}

std::set<int> ReadSpreads::KnownSpreads(const std::vector<SpreadRow>& rows)
{
    std::set<int> spreads;
    for (const SpreadRow& row : rows) {
        if (!row.IsTwoPageSpread)
            continue;
        for (const std::optional<int>& slot : {row.First, row.Second})
            if (slot && *slot >= 0)
                spreads.insert(*slot);
    }
    return spreads;
}

// Refills the rows from index i with the pages after pageNumber, adding rows when they run out and
// cutting those left over. With four pages, page 0 and i = 1 it writes (1, 2) and (3).
void ReadSpreads::ShiftNextPages(std::vector<SpreadRow>& rows, int i, int pageNumber, int pageCount,
                                 const std::set<int>& spreads)
{
    int p = pageNumber;
    while (p < pageCount - 1) {
        if (i >= int(rows.size()))
            rows.push_back({});
        SpreadRow& row = rows[size_t(i)];
        row.IsTwoPageSpread = false;
        row.First = p + 1;
        if (spreads.contains(p + 1)) {
            // A spread found earlier keeps its screen.
            row.IsTwoPageSpread = true;
            row.ContinuesOnNextPage = false;
            row.Second.reset();
            p += 1;
        } else if (p + 1 < pageCount - 1 && !spreads.contains(p + 2)) {
            row.Second = p + 2;
            p += 2;
        } else {
            row.Second.reset();
            // The page stands alone either because it is the last or because a spread follows;
            // only in the second case does the row continue.
            if (p + 1 < pageCount - 1)
                row.ContinuesOnNextPage = true;
            p += 1;
        }
        ++i;
    }
    if (i < int(rows.size()))
        rows.erase(rows.begin() + i, rows.end());
}

// Works back from the page before pageNumber down to page 0, filling the right slot first. For
// rows (0), (1), (2), (3, 4) with page 4 and i = 2 it writes (2, 3) and (0, 1), erases the first
// row and returns -1.
int ReadSpreads::ShiftPreviousPages(std::vector<SpreadRow>& rows, int i, int pageNumber, const std::set<int>& spreads)
{
    int inserted = 0;
    int p = pageNumber;
    while (p > 0) {
        if (i < 0) {
            rows.insert(rows.begin(), SpreadRow{});
            i = 0;
            ++inserted;
        }
        SpreadRow& row = rows[size_t(i)];
        row.IsTwoPageSpread = false;
        --p;
        if (spreads.contains(p)) {
            // A spread found earlier keeps its screen.
            row.First = p;
            row.Second.reset();
            row.IsTwoPageSpread = true;
            row.ContinuesOnNextPage = false;
        } else {
            row.Second = p;
            if (p > 0 && !spreads.contains(p - 1)) {
                --p;
                row.First = p;
            } else {
                row.First.reset();
            }
        }
        --i;
    }
    // The rows left in front held pages that now stand further on: they are no screens.
    if (i >= 0) {
        rows.erase(rows.begin(), rows.begin() + i + 1);
        inserted -= i + 1;
    }
    return inserted;
}

bool ReadSpreads::ApplySpread(std::vector<SpreadRow>& rows, int pageCount, int page, ReadingDirection direction)
{
    if (direction == ReadingDirection::None)
        return true;
    const int k = RowOf(rows, page);
    if (k < 0)
        return false;
    std::vector<SpreadRow> result = rows;
    std::set<int> spreads = KnownSpreads(rows);
    spreads.erase(page);
    const bool rightSlot = result[size_t(k)].First != page;
    if (direction == ReadingDirection::Forward) {
        if (rightSlot) {
            // The rows behind need no new pairing here: page 1 in (0, 1), (2, 3) gives (0), (1),
            // (2, 3).
            result.insert(result.begin() + k + 1, SpreadRow{page, std::nullopt, true, false});
            result[size_t(k)].Second.reset();
            result[size_t(k)].ContinuesOnNextPage = true;
        } else {
            // The old partner is written into the next row before it is cleared from this one.
            // Page 0 in (0, 1), (2, 3) gives (0), (1, 2), (3).
            ShiftNextPages(result, k + 1, page, pageCount, spreads);
            result[size_t(k)].IsTwoPageSpread = true;
            result[size_t(k)].Second.reset();
        }
    } else {
        if (!rightSlot) {
            int at = k;
            if (result[size_t(k)].Second && *result[size_t(k)].Second >= 0) {
                // The partner keeps its right slot in a row of its own behind the page, so (2, 3)
                // becomes (2) and (blank, 3), and later rows stay as they are.
                result.insert(result.begin() + k, SpreadRow{page, std::nullopt, false, true});
                result[size_t(k) + 1].First.reset();
            }
            result[size_t(at)].IsTwoPageSpread = true;
        } else {
            const int inserted = ShiftPreviousPages(result, k - 1, page, spreads);
            // Rows added or removed in front have moved the page's own row: k = 3 with -1 returned
            // means it now stands at 2.
            const size_t at = size_t(k + inserted);
            result[at].IsTwoPageSpread = true;
            result[at].First = page;
            result[at].Second.reset();
        }
    }
    // A row emptied by the move (the cover's blank beside a wide cover) is not a screen.
    std::erase_if(result, [](const SpreadRow& row) {
        return !(row.First && *row.First >= 0) && !(row.Second && *row.Second >= 0);
    });
    if (!IsValid(result, pageCount))
        return false;
    rows = std::move(result);
    return true;
}

} // namespace Quillbeck::Vellix::App::Mvvm
