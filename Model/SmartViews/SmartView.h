#pragma once
#include "Model/SmartViews/SmartViewType.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>
#include <QVariant>

#include <memory>
#include <optional>

namespace Quillbeck::Vellix::Model {
class Book;
class Shelf;
}

namespace Quillbeck::Vellix::Model::SmartViews {

// A saved filter over the library. It never changes the library: it builds a filtered copy
// of a shelf tree that shares the library's books.
class SmartView
{
public:
    explicit SmartView(SmartViewType type = SmartViewType::Library) : ViewType(type) {}

    // Meaning depends on the type: the search text (a string) for SearchQuery; an invalid
    // variant when there is no argument.
    QVariant Argument;
    SmartViewType ViewType = SmartViewType::Library;

    // A filtered copy of the tree; books whose Id is in `alsoIncludeTheseBooks` are kept on
    // the top shelf whatever the filter says. Nothing only for a missing source.
    std::shared_ptr<Shelf> GetFilteredShelf(const std::shared_ptr<Shelf>& source,
                                            const std::optional<QList<QUuid>>& alsoIncludeTheseBooks = std::nullopt) const;
    std::shared_ptr<Shelf> GetFilteredShelf(const std::shared_ptr<Shelf>& source,
                                            const std::optional<QList<QUuid>>& alsoIncludeTheseBooks,
                                            const QDateTime& now) const;

    bool IsMatch(const Book& book) const;
    // With the clock reading given, for the views that look at dates.
    bool IsMatch(const Book& book, const QDateTime& now) const;

    // The localised display name; empty for SearchQuery and undefined values.
    static QString GetSmartViewName(SmartViewType smartViewType);
    // The resource key of that name; empty when there is none.
    static const char* GetSmartViewNameKey(SmartViewType smartViewType);
    static bool IsLibraryView(SmartViewType viewType) { return viewType != SmartViewType::SearchQuery; }

    bool operator==(const SmartView& other) const { return ViewType == other.ViewType && Argument == other.Argument; }

private:
    std::shared_ptr<Shelf> Filter(const Shelf& source, const std::optional<QList<QUuid>>& include,
                                  const QDateTime& now, const QStringList& words) const;
    bool IsMatch(const Book& book, const QDateTime& now, const QStringList& words) const;
};

} // namespace Quillbeck::Vellix::Model::SmartViews
