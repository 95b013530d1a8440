#pragma once
#include <QString>

namespace Quillbeck::Vellix::Model {

// The page to show at the next launch.
enum class AppContext : int {
    Library = 0,
    Shelf = 1,
    Read = 2,
};

// Whether an integer read from storage names a member.
constexpr bool IsDefinedAppContext(long long value) { return value >= 0 && value <= 2; }

// The member name, as the XML files store it; an empty text for an undefined value.
inline QString ToString(AppContext value)
{
    switch (value) {
    case AppContext::Library: return QStringLiteral("Library");
    case AppContext::Shelf: return QStringLiteral("Shelf");
    case AppContext::Read: return QStringLiteral("Read");
    }
    return {};
}

// The member of that name (exact, case-sensitive); false when none has it.
inline bool TryParseAppContext(const QString& text, AppContext& value)
{
    if (text == QLatin1String("Library")) { value = AppContext::Library; return true; }
    if (text == QLatin1String("Shelf")) { value = AppContext::Shelf; return true; }
    if (text == QLatin1String("Read")) { value = AppContext::Read; return true; }
    return false;
}

} // namespace Quillbeck::Vellix::Model
