#pragma once
#include <QString>

namespace Quillbeck::Vellix::Model {

// Page layout of the reading view.
enum class PageMode : int {
    OnePage = 0,
    TwoPages = 1,
    TwoPagesWithCover = 2,
};

// Whether an integer read from storage names a member.
constexpr bool IsDefinedPageMode(long long value) { return value >= 0 && value <= 2; }

// The member name, as the XML files store it; an empty text for an undefined value.
inline QString ToString(PageMode value)
{
    switch (value) {
    case PageMode::OnePage: return QStringLiteral("OnePage");
    case PageMode::TwoPages: return QStringLiteral("TwoPages");
    case PageMode::TwoPagesWithCover: return QStringLiteral("TwoPagesWithCover");
    }
    return {};
}

// The member of that name (exact, case-sensitive); false when none has it.
inline bool TryParsePageMode(const QString& text, PageMode& value)
{
    if (text == QLatin1String("OnePage")) { value = PageMode::OnePage; return true; }
    if (text == QLatin1String("TwoPages")) { value = PageMode::TwoPages; return true; }
    if (text == QLatin1String("TwoPagesWithCover")) { value = PageMode::TwoPagesWithCover; return true; }
    return false;
}

} // namespace Quillbeck::Vellix::Model
