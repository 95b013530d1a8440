#pragma once
#include "Model/PageMode.h"

#include <optional>
#include <set>
#include <vector>

namespace Quillbeck::Vellix::App::Mvvm {

// The screens of a book as page indexes, and their re-pairing around double-page spreads.
// Plain values, so that the rules are checked apart from the view.
struct SpreadRow
{
    std::optional<int> First;
    std::optional<int> Second;
    bool IsTwoPageSpread = false;
    bool ContinuesOnNextPage = false;

    bool operator==(const SpreadRow&) const = default;
};

enum class ReadingDirection { None, Forward, Backward };

class ReadSpreads
{
public:
    // The rows of a layout: (0), (1) ...; (0, 1), (2, 3) ...; (-1, 0), (1, 2) ...
    static std::vector<SpreadRow> Build(Model::PageMode mode, int pageCount);

    // Gives the wide page `page` a row of its own and pairs its neighbours again. The row
    // holding the page is looked up now, not taken from an earlier moment. Rows left without
    // a page are removed. Returns false, leaving `rows` as they were, when the page is in no
    // row or the result would not hold every page exactly once.
    static bool ApplySpread(std::vector<SpreadRow>& rows, int pageCount, int page, ReadingDirection direction);

    // Every page 0 .. pageCount - 1 in exactly one slot, and every row holding a page.
    static bool IsValid(const std::vector<SpreadRow>& rows, int pageCount);

    // The first row holding the page; -1 when none.
    static int RowOf(const std::vector<SpreadRow>& rows, int page);

private:
    // The pages standing as spreads: a re-pairing keeps them alone in their rows.
    static std::set<int> KnownSpreads(const std::vector<SpreadRow>& rows);
    static void ShiftNextPages(std::vector<SpreadRow>& rows, int i, int pageNumber, int pageCount,
                               const std::set<int>& spreads);
    // Returns the rows it added in front, less the rows it removed there.
    static int ShiftPreviousPages(std::vector<SpreadRow>& rows, int i, int pageNumber, const std::set<int>& spreads);
};

} // namespace Quillbeck::Vellix::App::Mvvm
