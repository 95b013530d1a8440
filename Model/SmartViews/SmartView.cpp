/*
 * Builds a filtered copy of a shelf tree according to ViewType. The public overloads settle the
 * current time and split the search text once, then Filter walks the tree with them and asks
 * IsMatch about the books. The copy has new shelves but shares the book objects, so a change to a
 * book shows in both trees.
 */
#include "Model/SmartViews/SmartView.h"

#include "Model/Book.h"
#include "Model/Shelf.h"
#include "Model/SmartViews/SearchText.h"

namespace Quillbeck::Vellix::Model::SmartViews {

namespace {

constexpr qint64 SevenDaysMs = 7LL * 24 * 60 * 60 * 1000;

// A stored status decides alone; otherwise the page position does, counted from 0. With 20 pages,
// a CurrentPage of 19 is completed and 18 is in progress; with 0 pages the book is neither, here
// or in IsInProgress.
bool IsCompleted(const Book& book)
{
    if (auto stored = book.StoredStatus())
        return *stored == BookStatus::Completed;
    return book.PageCount >= 1 && book.CurrentPage == book.PageCount - 1;
}

bool IsInProgress(const Book& book)
{
    if (auto stored = book.StoredStatus())
        return *stored == BookStatus::InProgress;
    return book.PageCount >= 1 && book.CurrentPage != book.PageCount - 1;
}

// The bound is inclusive at 604800000 ms, and a time later than now gives a negative distance,
// which passes too.
bool WithinSevenDays(const QDateTime& when, const QDateTime& now)
{
    return when.isValid() && when.msecsTo(now) <= SevenDaysMs;
}

} // namespace

std::shared_ptr<Shelf> SmartView::GetFilteredShelf(const std::shared_ptr<Shelf>& source,
                                                   const std::optional<QList<QUuid>>& alsoIncludeTheseBooks) const
{
    return GetFilteredShelf(source, alsoIncludeTheseBooks, QDateTime::currentDateTime());
}

std::shared_ptr<Shelf> SmartView::GetFilteredShelf(const std::shared_ptr<Shelf>& source,
                                                   const std::optional<QList<QUuid>>& alsoIncludeTheseBooks,
                                                   const QDateTime& now) const
{
    if (!source)
        return nullptr;
    const QStringList words = ViewType == SmartViewType::SearchQuery ? SearchText::Words(Argument.toString()) : QStringList();
    return Filter(*source, alsoIncludeTheseBooks, now, words);
}

std::shared_ptr<Shelf> SmartView::Filter(const Shelf& source, const std::optional<QList<QUuid>>& include,
                                         const QDateTime& now, const QStringList& words) const
{
    auto copy = std::make_shared<Shelf>();
    // The id, the background source and the reading flag are carried over so that
    // GetBackgroundBook on the copy can resolve through the library's own shelf.
    copy->Id = source.Id;
    copy->Name = source.Name;
    copy->BackgroundSourceId = source.BackgroundSourceId;
    copy->IsCurrentlyReadingShelf = source.IsCurrentlyReadingShelf;
    copy->Color = source.Color;
    for (const auto& book : source.Books) {
        if (book && (IsMatch(*book, now, words) || (include && include->contains(book->Id))))
            copy->Books.push_back(book);
    }
    for (const auto& child : source.Shelves) {
        if (!child)
            continue;
        // The extra ids apply only to the top shelf's own books, since nullopt is passed down.
        // Children left without books are dropped, but the top shelf is returned even when empty.
        auto filtered = Filter(*child, std::nullopt, now, words);
        if (filtered->AllBooksCount() > 0)
            copy->Shelves.push_back(std::move(filtered));
    }
    return copy;
}

bool SmartView::IsMatch(const Book& book) const
{
    return IsMatch(book, QDateTime::currentDateTime());
}

bool SmartView::IsMatch(const Book& book, const QDateTime& now) const
{
    const QStringList words = ViewType == SmartViewType::SearchQuery ? SearchText::Words(Argument.toString()) : QStringList();
    return IsMatch(book, now, words);
}

bool SmartView::IsMatch(const Book& book, const QDateTime& now, const QStringList& words) const
{
    switch (ViewType) {
    case SmartViewType::Library:
        return true;
    case SmartViewType::Unread:
        // Books in progress count as unread too.
        return !IsCompleted(book);
    case SmartViewType::RecentlyRead:
        return IsCompleted(book) && book.DateLastRead && WithinSevenDays(*book.DateLastRead, now);
    case SmartViewType::InProgress:
        return IsInProgress(book);
    case SmartViewType::RecentlyAdded:
        return WithinSevenDays(book.DateCreate, now);
    case SmartViewType::SearchQuery:
        return book.Matches(words);
    case SmartViewType::AvailableOffline:
        // A remote book that is not downloaded still goes on to the local network test, where a
        // local copy is required.
        if (book.IsRemote && book.IsDownloaded)
            return true;
        if (book.IsOnLocalNetwork())
            return book.IsCopiedLocally;
        return false;
    case SmartViewType::Favorite:
        return book.IsFavorite;
    }
    return false;
}

const char* SmartView::GetSmartViewNameKey(SmartViewType smartViewType)
{
    switch (smartViewType) {
    case SmartViewType::Library: return "Library_AllViewName";
    case SmartViewType::Unread: return "Library_UnreadViewName";
    case SmartViewType::RecentlyRead: return "Library_RecentlyReadViewName";
    case SmartViewType::InProgress: return "Library_CurrentlyReadingViewName";
    case SmartViewType::RecentlyAdded: return "Library_RecentlyAddedViewName";
    case SmartViewType::AvailableOffline: return "Library_AvailableOfflineViewName";
    case SmartViewType::Favorite: return "Library_FavoritesViewName";
    // Search views have no name key, so they reach the empty string below, and GetSmartViewName
    // turns that into a null QString without asking for a translation.
    case SmartViewType::SearchQuery: break;
    }
    return "";
}

QString SmartView::GetSmartViewName(SmartViewType smartViewType)
{
    const char* key = GetSmartViewNameKey(smartViewType);
    return *key ? qtTrId(key) : QString();
}

} // namespace Quillbeck::Vellix::Model::SmartViews
