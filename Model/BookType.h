#pragma once
#include <QString>

namespace Quillbeck::Vellix::Model {

// The format of a book. The values are stored in the books database.
enum class BookType : int {
    Cbr = 0,
    Cbz = 1,
    Cb7 = 2,
    Cbt = 3,
    Pdf = 4,
    Folder = 5,
    Epub = 6,
    Unknown = 7,
};

// Whether an integer read from storage names a member.
constexpr bool IsDefinedBookType(long long value) { return value >= 0 && value <= 7; }

// The member name, as the XML files store it; an empty text for an undefined value.
inline QString ToString(BookType value)
{
    switch (value) {
    case BookType::Cbr: return QStringLiteral("Cbr");
    case BookType::Cbz: return QStringLiteral("Cbz");
    case BookType::Cb7: return QStringLiteral("Cb7");
    case BookType::Cbt: return QStringLiteral("Cbt");
    case BookType::Pdf: return QStringLiteral("Pdf");
    case BookType::Folder: return QStringLiteral("Folder");
    case BookType::Epub: return QStringLiteral("Epub");
    case BookType::Unknown: return QStringLiteral("Unknown");
    }
    return {};
}

// The member of that name (exact, case-sensitive); false when none has it.
inline bool TryParseBookType(const QString& text, BookType& value)
{
    if (text == QLatin1String("Cbr")) { value = BookType::Cbr; return true; }
    if (text == QLatin1String("Cbz")) { value = BookType::Cbz; return true; }
    if (text == QLatin1String("Cb7")) { value = BookType::Cb7; return true; }
    if (text == QLatin1String("Cbt")) { value = BookType::Cbt; return true; }
    if (text == QLatin1String("Pdf")) { value = BookType::Pdf; return true; }
    if (text == QLatin1String("Folder")) { value = BookType::Folder; return true; }
    if (text == QLatin1String("Epub")) { value = BookType::Epub; return true; }
    if (text == QLatin1String("Unknown")) { value = BookType::Unknown; return true; }
    return false;
}

} // namespace Quillbeck::Vellix::Model
