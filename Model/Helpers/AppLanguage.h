#pragma once
#include <QString>
#include <QStringList>

namespace Quillbeck::Vellix::Model::Helpers {

// The user's language as a lower-case tag ("en-us").
class AppLanguage
{
public:
    // The first of the user's preferred languages; "en" when there is none or it is the
    // C/POSIX locale. Never throws.
    static QString GetLanguage();
    // Its first two letters ("en"), the language code of the maker's feeds.
    static QString GetShortLanguage() { return GetLanguage().left(2); }
    // The same rule over a given list of BCP 47 or POSIX names ("fr_FR.UTF-8" -> "fr-fr").
    static QString FromPreferredLanguages(const QStringList& languages);
};

} // namespace Quillbeck::Vellix::Model::Helpers
