/*
 * Searches a small in-memory library with the kids corner on or off and compares the titles found.
 * A new view model serves every search, so the two modes share nothing but the library and the
 * context.
 */
#include "Mvvm/SearchViewModel.h"
#include "TilesFixture.h"

#include <QAbstractItemModelTester>

namespace TilesTest {

using Mvvm::SearchViewModel;

class SearchResults : public TilesTestBase
{
protected:
    QStringList Search(bool kidsCorner, const QString& text)
    {
        context->kidsCorner = kidsCorner;
        SearchViewModel vm(context);
        QAbstractItemModelTester tester(vm.SearchResults(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        vm.SetSearchText(text);
        // Either outcome ends the wait: a list with results, or NoResults() when nothing matches,
        // as for "thriller" in the kids corner.
        EXPECT_TRUE(VellixTest::SpinUntil([&] { return !vm.IsSearching() && (vm.NoResults() || !vm.Results().isEmpty()); }));
        QStringList titles;
        for (auto* tile : vm.Results())
            titles << tile->Title();
        // Titles are returned instead of tiles because the view model is gone once this method
        // ends.
        return titles;
    }
};

TEST_F(SearchResults, TheKidsCornerFindsOnlyItsBooks)
{
    auto kids = AddShelf(library.Shelf, QStringLiteral("Kids"));
    AddBook(kids, QStringLiteral("Dragon picture book"))->IsAvailableInKidsCorner = true;
    AddBook(kids, QStringLiteral("Dragon thriller"));
    AddBook(library.Shelf, QStringLiteral("Dragon annual"));

    EXPECT_EQ(Search(false, QStringLiteral("dragon")).size(), 3);
    EXPECT_EQ(Search(true, QStringLiteral("dragon")), QStringList{"Dragon picture book"});
    EXPECT_TRUE(Search(true, QStringLiteral("thriller")).isEmpty());
}

} // namespace TilesTest
