/*
 * Checks how a book's pages are laid out as screens and how that layout changes once a page proves
 * to be wide. Rows come from ReadSpreads::Build or are written by hand, and ApplySpread then edits
 * the same vector in place, so each call starts from what the one before it left and the order of
 * calls shapes the result. Text turns the rows into one string, which lets a test compare a whole
 * layout at once, and IsValid checks the rows against the page count.
 */
#include "Mvvm/ReadSpreads.h"

#include <gtest/gtest.h>

#include <string>

using namespace Quillbeck::Vellix;
using App::Mvvm::ReadingDirection;
using App::Mvvm::ReadSpreads;
using App::Mvvm::SpreadRow;

namespace {

// "(0,1) (2,-)c (3)s" : "-" an empty slot, "c" continues on the next screen, "s" a spread.
std::string Text(const std::vector<SpreadRow>& rows)
{
    std::string text;
    for (const SpreadRow& row : rows) {
        if (!text.empty())
            text += ' ';
        // Only an absent slot prints as "-". The blank beside a cover is a stored value, -1, and
        // prints as such, so "(-1,0)" and "(-,0)" remain two different layouts.
        const auto slot = [](const std::optional<int>& s) { return s ? std::to_string(*s) : std::string("-"); };
        // A spread prints its page alone, as "(4)s", only while Second is empty. A spread with a
        // second page would fall to the pair form and show up as "(4,5)s" instead of hiding that
        // page.
        if (row.IsTwoPageSpread && !row.Second)
            text += '(' + slot(row.First) + ')';
        else
            text += '(' + slot(row.First) + ',' + slot(row.Second) + ')';
        if (row.IsTwoPageSpread)
            text += 's';
        // Comes after the 's', so a row with both flags reads "(4)sc".
        if (row.ContinuesOnNextPage)
            text += 'c';
    }
    return text;
}

} // namespace

TEST(ReadSpreads, LayoutsGiveOneRowPerScreen)
{
    struct Case
    {
        Model::PageMode mode;
        int pages;
        const char* rows;
    };
    // With a cover, page 0 takes the right slot and the pairs start at odd pages: 6 pages give
    // (1,2), (3,4) and then 5 alone. A book of zero pages gives no rows, hence the empty text.
    const Case cases[] = {
        {Model::PageMode::OnePage, 3, "(0,-) (1,-) (2,-)"},
        {Model::PageMode::OnePage, 1, "(0,-)"},
        {Model::PageMode::TwoPages, 1, "(0,-)"},
        {Model::PageMode::TwoPages, 5, "(0,1) (2,3) (4,-)"},
        {Model::PageMode::TwoPagesWithCover, 1, "(-1,0)"},
        {Model::PageMode::TwoPagesWithCover, 2, "(-1,0) (1,-)"},
        {Model::PageMode::TwoPagesWithCover, 4, "(-1,0) (1,2) (3,-)"},
        {Model::PageMode::TwoPagesWithCover, 5, "(-1,0) (1,2) (3,4)"},
        {Model::PageMode::TwoPagesWithCover, 6, "(-1,0) (1,2) (3,4) (5,-)"},
        {Model::PageMode::TwoPages, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.mode)) + " / " + std::to_string(c.pages));
        EXPECT_EQ(Text(ReadSpreads::Build(c.mode, c.pages)), c.rows);
    }
}

TEST(ReadSpreads, AWidePageGetsAScreenOfItsOwnAndItsNeighboursArePairedAgain)
{
    struct Case
    {
        const char* name;
        Model::PageMode mode;
        int pages;
        int wide;
        ReadingDirection direction;
        const char* rows;
    };
    // Forward keeps the rows before the wide page and pairs again behind it: when 4 leaves (4,5),
    // page 5 joins 6 and 7 ends up alone. Backward keeps the rows after it and pairs towards the
    // front: when 5 leaves (4,5), the rows become (3,4), (1,2) and (-,0).
    const Case cases[] = {
        {"right slot forward", Model::PageMode::TwoPages, 8, 3, ReadingDirection::Forward,
         "(0,1) (2,-)c (3)s (4,5) (6,7)"},
        {"left slot forward", Model::PageMode::TwoPages, 8, 4, ReadingDirection::Forward,
         "(0,1) (2,3) (4)s (5,6) (7,-)"},
        {"left slot backward", Model::PageMode::TwoPages, 8, 4, ReadingDirection::Backward,
         "(0,1) (2,3) (4)sc (-,5) (6,7)"},
        {"right slot backward", Model::PageMode::TwoPages, 8, 5, ReadingDirection::Backward,
         "(-,0) (1,2) (3,4) (5)s (6,7)"},
        {"last pair, left slot", Model::PageMode::TwoPages, 8, 6, ReadingDirection::Forward,
         "(0,1) (2,3) (4,5) (6)s (7,-)"},
        {"last single page", Model::PageMode::TwoPages, 7, 6, ReadingDirection::Forward, "(0,1) (2,3) (4,5) (6)s"},
        {"no direction", Model::PageMode::TwoPages, 8, 3, ReadingDirection::None, "(0,1) (2,3) (4,5) (6,7)"},
        // The blank beside a wide cover is no screen: no row is left without a page.
        {"wide cover forward", Model::PageMode::TwoPagesWithCover, 5, 0, ReadingDirection::Forward,
         "(0)s (1,2) (3,4)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<SpreadRow> rows = ReadSpreads::Build(c.mode, c.pages);
        // True means that the page has a screen, not that rows moved: the "no direction" case also
        // returns true and leaves the pairs as they were.
        ASSERT_TRUE(ReadSpreads::ApplySpread(rows, c.pages, c.wide, c.direction));
        EXPECT_EQ(Text(rows), c.rows);
        EXPECT_TRUE(ReadSpreads::IsValid(rows, c.pages));
    }
}

TEST(ReadSpreads, TwoWidePagesInARowAreBothFoundWhereTheyAreNow)
{
    // The second wide page moved when the first was split off: it is looked up again.
    std::vector<SpreadRow> rows = ReadSpreads::Build(Model::PageMode::TwoPages, 8);
    ASSERT_TRUE(ReadSpreads::ApplySpread(rows, 8, 3, ReadingDirection::Forward));
    // After the first call page 4 is the left page of (4,5), so it becomes a screen in place and 5
    // pairs with 6, which leaves 7 alone.
    ASSERT_TRUE(ReadSpreads::ApplySpread(rows, 8, 4, ReadingDirection::Forward));
    EXPECT_EQ(Text(rows), "(0,1) (2,-)c (3)s (4)s (5,6) (7,-)");
    // Backward through the same book: every page stays in exactly one screen.
    std::vector<SpreadRow> back = ReadSpreads::Build(Model::PageMode::TwoPages, 8);
    ASSERT_TRUE(ReadSpreads::ApplySpread(back, 8, 5, ReadingDirection::Backward));
    ASSERT_TRUE(ReadSpreads::ApplySpread(back, 8, 3, ReadingDirection::Backward));
    EXPECT_TRUE(ReadSpreads::IsValid(back, 8)) << Text(back);
    EXPECT_EQ(back[size_t(ReadSpreads::RowOf(back, 3))].IsTwoPageSpread, true) << Text(back);
}

TEST(ReadSpreads, APageInNoScreenChangesNothing)
{
    std::vector<SpreadRow> rows = ReadSpreads::Build(Model::PageMode::TwoPages, 4);
    const std::vector<SpreadRow> before = rows;
    // Page 9 does not exist among 4 pages, so the call must return false before it touches a row.
    EXPECT_FALSE(ReadSpreads::ApplySpread(rows, 4, 9, ReadingDirection::Forward));
    EXPECT_EQ(rows, before);
    EXPECT_FALSE(ReadSpreads::IsValid({{0, 0}}, 1)) << "a page twice";
    // Page 0 is present exactly once here, so it is the second row, a -1 beside an empty slot,
    // that must make the check fail.
    EXPECT_FALSE(ReadSpreads::IsValid({{0, std::nullopt}, {-1, std::nullopt}}, 1)) << "a screen without a page";
}

TEST(ReadSpreads, ARePairingKeepsTheSpreadsFoundBeforeAndHoldsEveryPageOnce)
{
    // The preloader places the current page first, then the pages ahead, then those behind:
    // a wide page found later must not squeeze an earlier spread back into a pair.
    struct Step
    {
        int wide;
        ReadingDirection direction;
    };
    struct Case
    {
        const char* name;
        Model::PageMode mode;
        int pages;
        std::vector<Step> steps;
        const char* rows;
    };
    const auto F = ReadingDirection::Forward;
    const auto B = ReadingDirection::Backward;
    // In the first case, 4 forward gives (4)s (5,6) (7,-). Then 2 leaves (2,3), and page 3 cannot
    // join 4, which is already a spread, so it stays alone and continues on the next screen.
    const Case cases[] = {
        {"forward, a wide page behind the current spread", Model::PageMode::TwoPages, 8, {{4, F}, {2, F}},
         "(0,1) (2)s (3,-)c (4)s (5,6) (7,-)"},
        {"backward, a wide page ahead of the current spread", Model::PageMode::TwoPages, 8, {{5, B}, {7, B}},
         "(-,0) (1,2) (3,4) (5)s (-,6) (7)s"},
        {"backward then forward", Model::PageMode::TwoPages, 8, {{5, B}, {1, F}},
         "(-,0) (1)s (2,3) (4,-)c (5)s (6,7)"},
        {"cover, forward twice", Model::PageMode::TwoPagesWithCover, 8, {{3, F}, {1, F}},
         "(-1,0) (1)s (2,-)c (3)s (4,5) (6,7)"},
        // Without removing the rows left over in front, page 0 would show twice.
        {"cover, forward then backward", Model::PageMode::TwoPagesWithCover, 8, {{2, F}, {6, B}},
         "(0,1) (2)s (-,3) (4,5) (6)s (7,-)"},
        {"cover, backward then forward", Model::PageMode::TwoPagesWithCover, 8, {{4, B}, {6, F}},
         "(0,1) (2,3) (4)s (5,-)c (6)s (7,-)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<SpreadRow> rows = ReadSpreads::Build(c.mode, c.pages);
        // The steps share one vector, so a later step has to respect the spreads set by the
        // earlier ones.
        for (const Step& step : c.steps)
            ASSERT_TRUE(ReadSpreads::ApplySpread(rows, c.pages, step.wide, step.direction)) << Text(rows);
        EXPECT_EQ(Text(rows), c.rows);
        EXPECT_TRUE(ReadSpreads::IsValid(rows, c.pages));
    }
}

TEST(ReadSpreads, ABackwardRePairingDropsTheRowsLeftOverInFront)
{
    // Loose rows in front of the wide page: the re-paired pages need fewer of them.
    std::vector<SpreadRow> rows = {{0, std::nullopt}, {1, std::nullopt}, {2, std::nullopt}, {3, 4}};
    ASSERT_TRUE(ReadSpreads::ApplySpread(rows, 5, 4, ReadingDirection::Backward)) << Text(rows);
    EXPECT_EQ(Text(rows), "(0,1) (2,3) (4)s");
}
