#pragma once
#include <QString>

namespace Quillbeck::Vellix::Model {

// Reading status of a book.
enum class BookStatus : int {
    NotRead = 0,
    InProgress = 1,
    Completed = 2,
};

// Whether an integer read from storage names a member.
constexpr bool IsDefinedBookStatus(long long value) { return value >= 0 && value <= 2; }

// The member name, as the XML files store it; an empty text for an undefined value.
inline QString ToString(BookStatus value)
{
    switch (value) {
    case BookStatus::NotRead: return QStringLiteral("NotRead");
    case BookStatus::InProgress: return QStringLiteral("InProgress");
    case BookStatus::Completed: return QStringLiteral("Completed");
    }
    return {};
}

// The member of that name (exact, case-sensitive); false when none has it.
inline bool TryParseBookStatus(const QString& text, BookStatus& value)
{
    if (text == QLatin1String("NotRead")) { value = BookStatus::NotRead; return true; }
    if (text == QLatin1String("InProgress")) { value = BookStatus::InProgress; return true; }
    if (text == QLatin1String("Completed")) { value = BookStatus::Completed; return true; }
    return false;
}

} // namespace Quillbeck::Vellix::Model
