/*
 * Turns the system's language list into one lower-case tag. Only the first entry counts: if it is
 * unusable the answer is "en", even when a later one would do.
 */
#include "Model/Helpers/AppLanguage.h"

#include <QLocale>
#include <QRegularExpression>

namespace Quillbeck::Vellix::Model::Helpers {

QString AppLanguage::FromPreferredLanguages(const QStringList& languages)
{
    const QString fallback = QStringLiteral("en");
    if (languages.isEmpty())
        return fallback;
    QString first = languages.first().trimmed();
    // POSIX names carry an encoding and a modifier: "de_DE.UTF-8@euro".
    const qsizetype cut = first.indexOf(QRegularExpression(QStringLiteral("[.@]")));
    if (cut >= 0)
        first.truncate(cut);
    first.replace(QLatin1Char('_'), QLatin1Char('-'));
    // Tested after the cut, so "C.UTF-8" also falls back, as does an entry like ".UTF-8" that
    // leaves nothing.
    if (first.isEmpty() || first == QLatin1String("C") || first == QLatin1String("POSIX")
        || first.compare(QLatin1String("c"), Qt::CaseInsensitive) == 0)
        return fallback;
    return first.toLower();
}

QString AppLanguage::GetLanguage()
{
    try {
        return FromPreferredLanguages(QLocale::system().uiLanguages());
    } catch (...) {
        // A failing system query gives the same answer as an empty list.
        return QStringLiteral("en");
    }
}

} // namespace Quillbeck::Vellix::Model::Helpers
