#pragma once
#include <QString>
#include <QStringList>

namespace Quillbeck::Vellix::Model::SmartViews {

// The one text comparison of searches: case and accents do not matter, so "ECLAIR" and
// "Éclair" both occur in "Les éclairs".
class SearchText
{
public:
    // Canonical decomposition, without non-spacing marks, case-folded.
    static QString Normalize(const QString& text);
    // Whether `needle` occurs in `haystack` under Normalize.
    static bool Contains(const QString& haystack, const QString& needle);
    // The words of a search text: split at blanks, empty pieces dropped.
    static QStringList Words(const QString& searchText);
};

} // namespace Quillbeck::Vellix::Model::SmartViews
