/*
 * Checks which books a smart view accepts, how a view cuts a shelf tree down to the matching
 * branches, and how search text is folded before comparing. The matching tests build a view,
 * usually through Matches, and judge a book against the fixed time kNow, so results do not depend
 * on the clock. Filtering uses the same match, plus a list of ids to keep regardless. The last
 * tests cover name keys, the round trip of type names and the text normaliser.
 */
#include "Model/Book.h"
#include "Model/Shelf.h"
#include "Model/SmartViews/SearchText.h"
#include "Model/SmartViews/SmartView.h"

#include <gtest/gtest.h>

using namespace Quillbeck::Vellix::Model;
using namespace Quillbeck::Vellix::Model::SmartViews;

namespace {

// A constant "now" in UTC, passed to matching and filtering, keeps the day arithmetic exact and
// repeatable.
const QDateTime kNow(QDate(2025, 6, 15), QTime(12, 0), Qt::UTC);

BookPtr MakeBook(const QString& name)
{
    auto book = std::make_shared<Book>(QStringLiteral("/lib/") + name + QStringLiteral(".cbz"), name);
    // A hundred days is well outside the seven-day window, so a book counts as recently added just
    // when a test gives it a newer date.
    book->DateCreate = kNow.addDays(-100);
    return book;
}

bool Matches(SmartViewType type, const Book& book, const QString& argument = {})
{
    SmartView view(type);
    // A null argument leaves the view's Argument as constructed, which suits the types that do not
    // search.
    if (!argument.isNull())
        view.Argument = argument;
    return view.IsMatch(book, kNow);
}

QStringList Names(const std::vector<BookPtr>& books)
{
    QStringList names;
    for (const auto& b : books)
        names << b->FriendlyName;
    return names;
}

} // namespace

TEST(SmartViewMatch, ReadingStateViews)
{
    auto completedStored = MakeBook("stored");
    completedStored->SetStatus(BookStatus::Completed);
    auto completedByPage = MakeBook("last page");
    completedByPage->PageCount = 20;
    // Pages count from zero, so 19 of 20 is the last page and the book is complete without a
    // stored status.
    completedByPage->CurrentPage = 19;
    auto page3 = MakeBook("page 3");
    page3->PageCount = 20;
    page3->CurrentPage = 3;
    auto uncounted = MakeBook("uncounted");
    auto markedInProgress = MakeBook("marked");
    // The stored status outranks the page position: this book also stands on its last page but
    // still counts as in progress.
    markedInProgress->SetStatus(BookStatus::InProgress);
    markedInProgress->PageCount = 20;
    markedInProgress->CurrentPage = 19;

    struct Case
    {
        BookPtr book;
        bool unread;
        bool inProgress;
    };
    // Unread here means "not completed", so a book can be unread and in progress at once, as page
    // 3 is. The uncounted book has not been started: unread, but not in progress.
    const Case cases[] = {
        {completedStored, false, false}, {completedByPage, false, false}, {page3, true, true},
        {uncounted, true, false},        {markedInProgress, true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Matches(SmartViewType::Unread, *c.book), c.unread) << c.book->FriendlyName.toStdString();
        EXPECT_EQ(Matches(SmartViewType::InProgress, *c.book), c.inProgress) << c.book->FriendlyName.toStdString();
        EXPECT_TRUE(Matches(SmartViewType::Library, *c.book));
    }
}

TEST(SmartViewMatch, RecentViewsLookSevenDaysBack)
{
    auto finished = [](int daysAgo) {
        auto b = MakeBook("finished");
        b->SetStatus(BookStatus::Completed);
        b->DateLastRead = kNow.addDays(-daysAgo);
        return b;
    };
    EXPECT_TRUE(Matches(SmartViewType::RecentlyRead, *finished(1)));
    // The seventh day is still inside the window; the eighth is out.
    EXPECT_TRUE(Matches(SmartViewType::RecentlyRead, *finished(7)));
    EXPECT_FALSE(Matches(SmartViewType::RecentlyRead, *finished(8)));
    auto neverRead = MakeBook("never");
    neverRead->SetStatus(BookStatus::Completed);
    // Completed but without a last-read date, so there is nothing to place in the window.
    EXPECT_FALSE(Matches(SmartViewType::RecentlyRead, *neverRead));
    auto notCompleted = finished(1);
    // Clears the status again while the date stays recent, showing that the date alone does not
    // qualify.
    notCompleted->SetStatus(std::nullopt);
    EXPECT_FALSE(Matches(SmartViewType::RecentlyRead, *notCompleted));

    auto added = MakeBook("added");
    added->DateCreate = kNow.addDays(-6);
    added->PageCount = 10;
    // Standing on the last page, index 9 of 10, does not matter here: the view looks at the
    // creation date and not at reading progress.
    added->CurrentPage = 9;
    EXPECT_TRUE(Matches(SmartViewType::RecentlyAdded, *added));
    added->DateCreate = kNow.addDays(-8);
    EXPECT_FALSE(Matches(SmartViewType::RecentlyAdded, *added));
}

TEST(SmartViewMatch, SearchQuerySplitsAtBlanks)
{
    auto begins = MakeBook("Batman Begins Vol 1");
    auto returns = MakeBook("Batman Returns");
    const QString query = QStringLiteral("   batman    begins  ");
    EXPECT_TRUE(Matches(SmartViewType::SearchQuery, *begins, query));
    // Each word must occur, so "batman" alone does not carry "Batman Returns" past the missing
    // "begins".
    EXPECT_FALSE(Matches(SmartViewType::SearchQuery, *returns, query));
    EXPECT_TRUE(Matches(SmartViewType::SearchQuery, *returns, QStringLiteral("")));
    EXPECT_TRUE(Matches(SmartViewType::SearchQuery, *returns, QStringLiteral("   ")));
    auto accented = MakeBook("Les éclairs");
    // Word order, case and accents are all ignored in the comparison.
    EXPECT_TRUE(Matches(SmartViewType::SearchQuery, *accented, QStringLiteral("ÉCLAIRS les")));
    SmartView noArgument(SmartViewType::SearchQuery);
    EXPECT_TRUE(noArgument.IsMatch(*returns, kNow));
}

TEST(SmartViewMatch, AvailableOfflineAndFavourite)
{
    auto local = MakeBook("local");
    local->IsCopiedLocally = true;
    auto cloud = MakeBook("cloud");
    cloud->IsRemote = true;
    auto share = MakeBook("share");
    share->FullPath = QStringLiteral("\\\\server\\share\\x.cbz");
    auto url = MakeBook("url");
    url->FullPath = QStringLiteral("smb://server/x.cbz");
    // A book with an ordinary local path is left out even with IsCopiedLocally set; the view is
    // for books that live elsewhere and have a local copy.
    EXPECT_FALSE(Matches(SmartViewType::AvailableOffline, *local));
    EXPECT_FALSE(Matches(SmartViewType::AvailableOffline, *cloud));
    cloud->IsDownloaded = true;
    // For a remote book the download flag decides; for the share and the URL below it is
    // IsCopiedLocally.
    EXPECT_TRUE(Matches(SmartViewType::AvailableOffline, *cloud));
    EXPECT_FALSE(Matches(SmartViewType::AvailableOffline, *share));
    share->IsCopiedLocally = true;
    url->IsCopiedLocally = true;
    EXPECT_TRUE(Matches(SmartViewType::AvailableOffline, *share));
    EXPECT_TRUE(Matches(SmartViewType::AvailableOffline, *url));

    EXPECT_FALSE(Matches(SmartViewType::Favorite, *local));
    local->IsFavorite = true;
    EXPECT_TRUE(Matches(SmartViewType::Favorite, *local));
    // A value outside the enumeration falls through to no match instead of accepting the book.
    EXPECT_FALSE(Matches(static_cast<SmartViewType>(42), *local));
}

TEST(SmartViewFilter, CopiesTheTreeKeepingOnlyBranchesWithMatches)
{
    auto fav = [](const QString& name) {
        auto b = MakeBook(name);
        b->IsFavorite = true;
        return b;
    };
    auto deep = std::make_shared<Shelf>();
    deep->Name = "deep";
    deep->Books = {fav("D1"), fav("D2")};
    auto middle = std::make_shared<Shelf>();
    middle->Name = "middle";
    middle->Books = {MakeBook("M")};
    // deep holds the matches while middle has none of its own, so middle can survive only as the
    // path to deep.
    middle->Shelves = {deep};
    auto barren = std::make_shared<Shelf>();
    barren->Name = "barren";
    barren->Books = {MakeBook("B")};
    auto pinned = MakeBook("pinned");
    auto root = std::make_shared<Shelf>();
    root->Name = "root";
    root->Color = "#E81123";
    root->BackgroundSourceId = QUuid::createUuid();
    root->Books = {fav("R1"), MakeBook("R2"), pinned};
    root->Shelves = {barren, middle};

    SmartView view(SmartViewType::Favorite);
    // pinned is not a favourite; it stays because its id is in the list.
    auto copy = view.GetFilteredShelf(root, QList<QUuid>{pinned->Id}, kNow);
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, root);
    EXPECT_EQ(copy->Id, root->Id);
    EXPECT_EQ(copy->Name, root->Name);
    EXPECT_EQ(copy->Color, root->Color);
    EXPECT_EQ(copy->BackgroundSourceId, root->BackgroundSourceId);
    EXPECT_EQ(Names(copy->Books), (QStringList{"R1", "pinned"}));
    // The shelves are copied but the books are shared, so a change to a book shows in the library
    // and in the filtered copy.
    EXPECT_EQ(copy->Books.front(), root->Books.front());
    ASSERT_EQ(copy->Shelves.size(), 1u);
    EXPECT_EQ(copy->Shelves[0]->Name, "middle");
    EXPECT_TRUE(copy->Shelves[0]->Books.empty());
    ASSERT_EQ(copy->Shelves[0]->Shelves.size(), 1u);
    EXPECT_EQ(Names(copy->Shelves[0]->Shelves[0]->Books), (QStringList{"D1", "D2"}));
    // The library is untouched.
    EXPECT_EQ(root->Books.size(), 3u);
    EXPECT_EQ(root->Shelves.size(), 2u);

    SmartView none(SmartViewType::SearchQuery);
    none.Argument = QStringLiteral("nothing matches this");
    auto empty = none.GetFilteredShelf(root, std::nullopt, kNow);
    // When nothing matches, the root still comes back as an empty shelf; a null result is kept for
    // a null input.
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->AllBooksCount(), 0);
    EXPECT_TRUE(empty->Shelves.empty());
    EXPECT_EQ(view.GetFilteredShelf(nullptr), nullptr);
}

TEST(SmartViewNames, KeysAndLibraryViews)
{
    EXPECT_STREQ(SmartView::GetSmartViewNameKey(SmartViewType::Library), "Library_AllViewName");
    EXPECT_STREQ(SmartView::GetSmartViewNameKey(SmartViewType::InProgress), "Library_CurrentlyReadingViewName");
    EXPECT_STREQ(SmartView::GetSmartViewNameKey(SmartViewType::Favorite), "Library_FavoritesViewName");
    EXPECT_TRUE(SmartView::GetSmartViewName(SmartViewType::SearchQuery).isEmpty());
    EXPECT_TRUE(SmartView::GetSmartViewName(static_cast<SmartViewType>(99)).isEmpty());
    EXPECT_FALSE(SmartView::GetSmartViewName(SmartViewType::Unread).isEmpty());
    // Runs through the values 0 to 7. SearchQuery is the one type among them that is not a library
    // view, and each name must parse back to its own type.
    for (int i = 0; i <= 7; ++i) {
        const auto type = static_cast<SmartViewType>(i);
        EXPECT_EQ(SmartView::IsLibraryView(type), type != SmartViewType::SearchQuery);
        SmartViewType parsed;
        ASSERT_TRUE(TryParseSmartViewType(ToString(type), parsed));
        EXPECT_EQ(parsed, type);
    }
}

TEST(SearchTextNormalize, FoldsCaseAndDropsMarks)
{
    EXPECT_EQ(SearchText::Normalize(QStringLiteral("Éclair")), QStringLiteral("eclair"));
    // Ç and À lose their marks, but œ is merely lowercased: it is a letter of its own with no
    // decomposition into o and e.
    EXPECT_EQ(SearchText::Normalize(QStringLiteral("ÇA VA À l'Œuvre")), QStringLiteral("ca va a l'œuvre"));
    EXPECT_EQ(SearchText::Normalize(QStringLiteral("Ångström")), QStringLiteral("angstrom"));
    EXPECT_TRUE(SearchText::Contains(QStringLiteral("Pokémon Noir"), QStringLiteral("POKEMON")));
    // Both sides are folded, so the accent is not the obstacle; the trailing s is missing from the
    // text.
    EXPECT_FALSE(SearchText::Contains(QStringLiteral("Pokemon"), QStringLiteral("pokémons")));
    // Runs of blanks and blanks at either end yield no empty words, which would otherwise match
    // any text.
    EXPECT_EQ(SearchText::Words(QStringLiteral("  a  b ")), (QStringList{"a", "b"}));
}
