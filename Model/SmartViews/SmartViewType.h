#pragma once
#include <QString>

namespace Quillbeck::Vellix::Model::SmartViews {

// The filters of the library's smart views. The settings file stores the member names.
enum class SmartViewType : int {
    Library = 0,
    Unread = 1,
    RecentlyRead = 2,
    InProgress = 3,
    RecentlyAdded = 4,
    SearchQuery = 5,
    AvailableOffline = 6,
    Favorite = 7,
};

inline QString ToString(SmartViewType value)
{
    switch (value) {
    case SmartViewType::Library: return QStringLiteral("Library");
    case SmartViewType::Unread: return QStringLiteral("Unread");
    case SmartViewType::RecentlyRead: return QStringLiteral("RecentlyRead");
    case SmartViewType::InProgress: return QStringLiteral("InProgress");
    case SmartViewType::RecentlyAdded: return QStringLiteral("RecentlyAdded");
    case SmartViewType::SearchQuery: return QStringLiteral("SearchQuery");
    case SmartViewType::AvailableOffline: return QStringLiteral("AvailableOffline");
    case SmartViewType::Favorite: return QStringLiteral("Favorite");
    }
    return {};
}

// The member of that name (exact, case-sensitive); false when none has it.
inline bool TryParseSmartViewType(const QString& text, SmartViewType& value)
{
    for (int i = 0; i <= 7; ++i) {
        const auto candidate = static_cast<SmartViewType>(i);
        if (text == ToString(candidate)) {
            value = candidate;
            return true;
        }
    }
    return false;
}

} // namespace Quillbeck::Vellix::Model::SmartViews
