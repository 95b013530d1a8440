/*
 * Reduces texts to a form without case and accents, so that they can be compared directly.
 * Contains passes both sides through Normalize, while Words only splits a search into pieces.
 */
#include "Model/SmartViews/SearchText.h"

namespace Quillbeck::Vellix::Model::SmartViews {

QString SearchText::Normalize(const QString& text)
{
    // Plain ASCII is already decomposed; only its case needs folding.
    bool ascii = true;
    for (QChar c : text) {
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii)
        return text.toCaseFolded();
    // "É" becomes "E" plus a combining accent of category Mark_NonSpacing, which the loop drops;
    // folding then gives "e".
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString stripped;
    stripped.reserve(decomposed.size());
    for (QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing)
            stripped.append(c);
    }
    return stripped.toCaseFolded();
}

// An empty needle is found in any text.
bool SearchText::Contains(const QString& haystack, const QString& needle)
{
    return Normalize(haystack).contains(Normalize(needle));
}

QStringList SearchText::Words(const QString& searchText)
{
    return searchText.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

} // namespace Quillbeck::Vellix::Model::SmartViews
