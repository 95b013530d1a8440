#pragma once
#include "Model/Settings.h"

#include <QString>

#include <optional>

namespace Quillbeck::Vellix::Model::Storage {

// "_settings.xml", written by LegacyXmlWriter and read by LegacyXmlReader. Blocking; for the
// pool, with a copy of the record.
class SettingsFile
{
public:
    static inline const QString FileName = QStringLiteral("_settings.xml");

    static void Write(const QString& folder, const Settings& settings);
    // FileNotFoundException when missing (the first launch). A file that does not read
    // (FormatException) is moved aside first and a line logged, so the defaults saved next
    // never replace it.
    static std::optional<Settings> Read(const QString& folder);
};

} // namespace Quillbeck::Vellix::Model::Storage
