#pragma once
#include <QString>

namespace Quillbeck::Vellix::Model {

// Where the back navigation of the reading page goes.
enum class BackAction : int {
    GoToLibrary = 0,
    GoToShelf = 1,
};

// Whether an integer read from storage names a member.
constexpr bool IsDefinedBackAction(long long value) { return value >= 0 && value <= 1; }

// The member name, as the XML files store it; an empty text for an undefined value.
inline QString ToString(BackAction value)
{
    switch (value) {
    case BackAction::GoToLibrary: return QStringLiteral("GoToLibrary");
    case BackAction::GoToShelf: return QStringLiteral("GoToShelf");
    }
    return {};
}

// The member of that name (exact, case-sensitive); false when none has it.
inline bool TryParseBackAction(const QString& text, BackAction& value)
{
    if (text == QLatin1String("GoToLibrary")) { value = BackAction::GoToLibrary; return true; }
    if (text == QLatin1String("GoToShelf")) { value = BackAction::GoToShelf; return true; }
    return false;
}

} // namespace Quillbeck::Vellix::Model
