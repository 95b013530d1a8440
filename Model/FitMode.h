#pragma once
#include <QString>

namespace Quillbeck::Vellix::Model {

// How a page fits the screen.
enum class FitMode : int {
    FitWidth = 0,
    FitHeight = 1,
    FitBoth = 2,
};

// Whether an integer read from storage names a member.
constexpr bool IsDefinedFitMode(long long value) { return value >= 0 && value <= 2; }

// The member name, as the XML files store it; an empty text for an undefined value.
inline QString ToString(FitMode value)
{
    switch (value) {
    case FitMode::FitWidth: return QStringLiteral("FitWidth");
    case FitMode::FitHeight: return QStringLiteral("FitHeight");
    case FitMode::FitBoth: return QStringLiteral("FitBoth");
    }
    return {};
}

// The member of that name (exact, case-sensitive); false when none has it.
inline bool TryParseFitMode(const QString& text, FitMode& value)
{
    if (text == QLatin1String("FitWidth")) { value = FitMode::FitWidth; return true; }
    if (text == QLatin1String("FitHeight")) { value = FitMode::FitHeight; return true; }
    if (text == QLatin1String("FitBoth")) { value = FitMode::FitBoth; return true; }
    return false;
}

} // namespace Quillbeck::Vellix::Model
