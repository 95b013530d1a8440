/*
 * Answers whether the app runs in the kids corner and supplies that corner's display name. The
 * answer is evaluated once and cached; SetKidsCorner evaluates it again and records whether it
 * differs. As the evaluation returns a constant, no change is ever reported here.
 */
#include "Common/KidsCornerHelper.h"

#include <QHash>
#include <QLocale>

namespace Quillbeck::Vellix::App::Common {

std::optional<bool> KidsCornerHelper::_isKidsCorner;
bool KidsCornerHelper::_hasChanged = false;

bool KidsCornerHelper::IsRunningInKidsCornerEvaluate()
{
    return false;
}

bool KidsCornerHelper::IsRunningInKidsCorner()
{
    if (!_isKidsCorner)
        _isKidsCorner = IsRunningInKidsCornerEvaluate();
    return *_isKidsCorner;
}

void KidsCornerHelper::SetKidsCorner()
{
    const bool value = IsRunningInKidsCornerEvaluate();
    // Compares before the cache is overwritten. With nothing cached yet there is no earlier mode,
    // so a first call does not count as a change.
    _hasChanged = _isKidsCorner.has_value() && *_isKidsCorner != value;
    _isKidsCorner = value;
}

bool KidsCornerHelper::HasChangedKidsCornerMode()
{
    return _hasChanged;
}

QString KidsCornerHelper::GetKidsCornerLabel(const QString& language)
{
    static const QHash<QString, QString> labels{
        {QStringLiteral("pl"), QStringLiteral("Kącik dziecięcy")},
        {QStringLiteral("en"), QStringLiteral("Kid's Corner")},
        {QStringLiteral("sk"), QStringLiteral("detský kútik")},
        {QStringLiteral("es"), QStringLiteral("Rincón infantil")},
        {QStringLiteral("zh"), QStringLiteral("儿童园地")},
        {QStringLiteral("sr"), QStringLiteral("Dečiji kutak")},
        {QStringLiteral("fr"), QStringLiteral("Monde des enfants")},
        {QStringLiteral("ru"), QStringLiteral("Детская")},
        {QStringLiteral("it"), QStringLiteral("L'angolo dei bambini")},
        {QStringLiteral("pt"), QStringLiteral("Área dos Juniores")},
        {QStringLiteral("de"), QStringLiteral("Kinderecke")},
        {QStringLiteral("ja"), QStringLiteral("キッズコーナー")},
        {QStringLiteral("nl"), QStringLiteral("Speelhoek")},
    };
    QString code = language.isEmpty() ? QLocale().uiLanguages().value(0, QStringLiteral("en")) : language;
    // Reduces a locale name to its language: "pt-BR" becomes "pt". A code without an entry, such
    // as "fi", gets the English label.
    code = code.left(2).toLower();
    return labels.value(code, labels.value(QStringLiteral("en")));
}

} // namespace Quillbeck::Vellix::App::Common
