/*
 * Matches names against a query by plain substring: the query is split into words, words and names
 * go through the same normalization, and the hits are sorted last.
 */
#include "Mvvm/SearchMatcher.h"

#include "Model/Helpers/NaturalSortComparer.h"
#include "Model/SmartViews/SearchText.h"

namespace Quillbeck::Vellix::App::Mvvm {

using Model::SmartViews::SearchText;

std::vector<int> SearchMatcher::Find(const QStringList& names, const QString& text, int maxResults)
{
    std::vector<int> found;
    QStringList words = SearchText::Words(text);
    if (words.isEmpty() || maxResults <= 0)
        return found;
    for (QString& word : words)
        word = SearchText::Normalize(word);
    // The limit cuts before the sort: with `maxResults` 2 and matches at 0, 3 and 5, position 5 is
    // never looked at, even if its name would sort first.
    for (int i = 0; i < names.size() && int(found.size()) < maxResults; ++i) {
        const QString haystack = SearchText::Normalize(names[i]);
        bool all = true;
        for (const QString& word : std::as_const(words)) {
            if (!haystack.contains(word)) {
                all = false;
                break;
            }
        }
        if (all)
            found.push_back(i);
    }
    Model::Helpers::NaturalSortComparer::SortBy(found, [&names](int i) { return names[i]; });
    return found;
}

} // namespace Quillbeck::Vellix::App::Mvvm
