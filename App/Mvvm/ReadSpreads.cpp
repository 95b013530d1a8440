#include "Mvvm/ReadSpreads.h"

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

void ReadSpreads::ShiftNextPages(std::vector<SpreadRow>& rows, int i, int pageNumber, int pageCount)
{
    int p = pageNumber;
    while (p < pageCount - 1) {
        if (i >= int(rows.size()))
            rows.push_back({});
        SpreadRow& row = rows[size_t(i)];
        row.IsTwoPageSpread = false;
        row.First = p + 1;
        if (p + 1 < pageCount - 1) {
            row.Second = p + 2;
            p += 2;
        } else {
            row.Second.reset();
            p += 1;
        }
        ++i;
    }
    if (i < int(rows.size()))
        rows.erase(rows.begin() + i, rows.end());
}

int ReadSpreads::ShiftPreviousPages(std::vector<SpreadRow>& rows, int i, int pageNumber)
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
        row.Second = p;
        if (p > 0) {
            --p;
            row.First = p;
        } else {
            row.First.reset();
        }
        --i;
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
    const bool rightSlot = result[size_t(k)].First != page;
    if (direction == ReadingDirection::Forward) {
        if (rightSlot) {
            result.insert(result.begin() + k + 1, SpreadRow{page, std::nullopt, true, false});
            result[size_t(k)].Second.reset();
            result[size_t(k)].ContinuesOnNextPage = true;
        } else {
            ShiftNextPages(result, k + 1, page, pageCount);
            result[size_t(k)].IsTwoPageSpread = true;
            result[size_t(k)].Second.reset();
        }
    } else {
        if (!rightSlot) {
            int at = k;
            if (result[size_t(k)].Second && *result[size_t(k)].Second >= 0) {
                result.insert(result.begin() + k, SpreadRow{page, std::nullopt, false, true});
                result[size_t(k) + 1].First.reset();
            }
            result[size_t(at)].IsTwoPageSpread = true;
        } else {
            const int inserted = ShiftPreviousPages(result, k - 1, page);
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
