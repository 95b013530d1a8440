#pragma once
#include <QString>
#include <QStringList>

namespace Quillbeck::Vellix::App::Common {

// Localised texts by resource key. The key is the translation id; English ships in
// App/Strings/vellix_en.ts and is the fallback for every other language.
class Strings
{
public:
    // Loads the translation of the user's language, or English. Idempotent.
    static void LoadTranslations();
    // The text of a key; the key itself when no translation has it.
    static QString Get(const char* key);
    static QString Get(const QString& key);
    // Fills "{0}", "{1}" ... of a format with the arguments, in one pass (an argument that
    // itself contains "{1}" is not expanded again).
    static QString Format(const QString& format, const QStringList& arguments);
};

} // namespace Quillbeck::Vellix::App::Common
