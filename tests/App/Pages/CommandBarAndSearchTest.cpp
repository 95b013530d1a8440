/*
 * Checks three pieces without building a page: the width bands and button moves of a command bar,
 * a word search over a list of names, and a picker service that turns a request signal into an
 * awaited answer. The first two are called directly and compared by value. The picker parts share
 * one service instance, so a listener is dropped before the next part connects its own, and the
 * answers come from zero-delay timers while the test awaits the request.
 */
#include "Common/PickerService.h"
#include "Controls/CommandBarLayout.h"
#include "Mvvm/SearchMatcher.h"
#include "common/TestSupport.h"

#include <QTimer>
#include <gtest/gtest.h>

using namespace Quillbeck::Vellix::App;
using Controls::CommandBarLayout;

TEST(CommandBarLayout, WidthBandsIncludeBothEdgesInTheMediumLayout)
{
    struct Case
    {
        double width;
        CommandBarLayout::Layout layout;
    };
    // The fractional widths guard the edges: 719.9 rounded to 720, or 800.5 cut to 800, would
    // wrongly land in the medium band.
    for (const Case& c : {Case{719.9, CommandBarLayout::Narrow}, Case{719, CommandBarLayout::Narrow},
                          Case{720, CommandBarLayout::Medium}, Case{800, CommandBarLayout::Medium},
                          Case{800.5, CommandBarLayout::Wide}, Case{801, CommandBarLayout::Wide}})
        EXPECT_EQ(CommandBarLayout::LayoutForWidth(c.width), c.layout) << c.width;
}

TEST(CommandBarLayout, ButtonsReturnToTheirTaggedPositionsAndAreEnabledAgain)
{
    CommandBarLayout bar({"A", "B", "C", "D"}, {"X"});
    // The tags have to be set while all four buttons are still primary. They are what later puts B
    // back at index 1 and C at index 2, between A and D.
    bar.SetCommandBarIndexesInTags();
    bar.FromPrimaryToSecondary("B");
    bar.FromPrimaryToSecondary("C");
    bar.FromPrimaryToSecondary("Q"); // not there: nothing
    EXPECT_EQ(bar.Primary(), QStringList({"A", "D"}));
    EXPECT_EQ(bar.Secondary(), QStringList({"X", "B", "C"}));
    // B is disabled while it is secondary, so the check further down shows that the move back
    // itself switches it on.
    bar.SetEnabled("B", false);
    bar.FromSecondaryToPrimary("B");
    bar.FromSecondaryToPrimary("C");
    EXPECT_EQ(bar.Primary(), QStringList({"A", "B", "C", "D"}));
    EXPECT_EQ(bar.Secondary(), QStringList({"X"}));
    EXPECT_TRUE(bar.IsEnabled("B"));
    // An element that was never primary has no tag and goes first rather than nowhere.
    bar.FromSecondaryToPrimary("X");
    EXPECT_EQ(bar.Primary().first(), "X");
}

TEST(SearchMatcher, KeepsTheFirstMatchesInTreeOrderThenSortsThemNaturally)
{
    QStringList names;
    for (int i = 150; i >= 1; --i)
        names << QStringLiteral("Saga %1").arg(i);
    names << QStringLiteral("Other");
    // The results are indexes into names, not strings, and the limit of 99 is applied before
    // sorting. Sorting first would keep Saga 1 to Saga 99 instead.
    const auto found = Mvvm::SearchMatcher::Find(names, QStringLiteral("saga"), 99);
    ASSERT_EQ(found.size(), 99u);
    // The first 99 in the given order are Saga 150 .. Saga 52; sorted, 52 comes first and
    // 150 last (a number, not text: "Saga 100" after "Saga 99").
    EXPECT_EQ(names[found.front()], QStringLiteral("Saga 52"));
    EXPECT_EQ(names[found.back()], QStringLiteral("Saga 150"));
    // Sorted, the results start at 52, so index 47 holds 52 + 47 = 99 and index 48 holds 100.
    EXPECT_EQ(names[found[47]], QStringLiteral("Saga 99"));
    EXPECT_EQ(names[found[48]], QStringLiteral("Saga 100"));
}

TEST(SearchMatcher, EveryWordMustOccurIgnoringCaseAndAccents)
{
    const QStringList names{QStringLiteral("Les Éclairs de Paris"), QStringLiteral("Eclairs"),
                            QStringLiteral("Paris la nuit")};
    // Word order and the double space do not matter. Index 1 lacks "paris" and index 2 lacks
    // "eclair", so just index 0 is left.
    EXPECT_EQ(Mvvm::SearchMatcher::Find(names, QStringLiteral("eclair  PARIS"), 99), std::vector<int>({0}));
    // A query of blanks holds no word and finds nothing, rather than matching every name.
    EXPECT_TRUE(Mvvm::SearchMatcher::Find(names, QStringLiteral("   "), 99).empty());
    EXPECT_TRUE(Mvvm::SearchMatcher::Find(names, QStringLiteral("zebra"), 99).empty());
}

TEST(PickerService, AnswersTheAwaitingCallerAndCancelsAnOlderRequest)
{
    auto* pickers = Common::PickerService::Instance();
    QObject context;
    int requests = 0;
    QObject::connect(pickers, &Common::PickerService::Requested, &context, [&](int kind) {
        ++requests;
        EXPECT_EQ(kind, Common::PickerService::FolderRequest);
        // The answer is posted to the event loop, so it arrives after this handler has returned to
        // the service.
        QTimer::singleShot(0, pickers, [pickers] { pickers->Complete(QUrl::fromLocalFile("/tmp/books")); });
    });
    const auto picked = VellixTest::Await(pickers->PickFolderAsync());
    EXPECT_TRUE(picked.Picked);
    EXPECT_EQ(picked.LocalPath, QStringLiteral("/tmp/books"));
    EXPECT_EQ(requests, 1);
    QObject::disconnect(pickers, nullptr, &context, nullptr);

    // A location without a file-system path is picked but has no local path.
    QObject::connect(pickers, &Common::PickerService::Requested, &context, [pickers] {
        QTimer::singleShot(0, pickers, [pickers] { pickers->Complete(QUrl("smb://server/share")); });
    });
    const auto remote = VellixTest::Await(pickers->PickFolderAsync());
    EXPECT_TRUE(remote.Picked);
    EXPECT_TRUE(remote.LocalPath.isEmpty());
    QObject::disconnect(pickers, nullptr, &context, nullptr);

    // A new request while one is open ends the first without a choice.
    auto first = pickers->PickFileAsync({".cbz"});
    QObject::connect(pickers, &Common::PickerService::Requested, &context,
                     [pickers] { QTimer::singleShot(0, pickers, [pickers] { pickers->Cancel(); }); });
    const auto second = VellixTest::Await(pickers->PickFolderAsync());
    EXPECT_FALSE(second.Picked);
    // The task is moved because it cannot be copied. Awaiting it late must still give a result
    // instead of hanging.
    EXPECT_FALSE(VellixTest::Await(std::move(first)).Picked);
    EXPECT_EQ(pickers->Kind(), Common::PickerService::NoRequest);
}
