#pragma once
#include <QString>

namespace Quillbeck::Vellix::Model {

// Where a library folder, and so its books, lives.
enum class FolderType : int {
    Local = 0,
    OneDrive = 1,
    Dropbox = 2,
    GoogleDrive = 3,
};

// Whether an integer read from storage names a member.
constexpr bool IsDefinedFolderType(long long value) { return value >= 0 && value <= 3; }

// The member name, as the XML files store it; an empty text for an undefined value.
inline QString ToString(FolderType value)
{
    switch (value) {
    case FolderType::Local: return QStringLiteral("Local");
    case FolderType::OneDrive: return QStringLiteral("OneDrive");
    case FolderType::Dropbox: return QStringLiteral("Dropbox");
    case FolderType::GoogleDrive: return QStringLiteral("GoogleDrive");
    }
    return {};
}

// The member of that name (exact, case-sensitive); false when none has it.
inline bool TryParseFolderType(const QString& text, FolderType& value)
{
    if (text == QLatin1String("Local")) { value = FolderType::Local; return true; }
    if (text == QLatin1String("OneDrive")) { value = FolderType::OneDrive; return true; }
    if (text == QLatin1String("Dropbox")) { value = FolderType::Dropbox; return true; }
    if (text == QLatin1String("GoogleDrive")) { value = FolderType::GoogleDrive; return true; }
    return false;
}

} // namespace Quillbeck::Vellix::Model
