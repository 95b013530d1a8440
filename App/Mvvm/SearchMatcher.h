#pragma once
#include <QString>
#include <QStringList>

#include <vector>

namespace Quillbeck::Vellix::App::Mvvm {

// The blocking half of a search, for the pool: plain names in, positions out.
class SearchMatcher
{
public:
    // Positions of the names that hold every blank-separated word of `text` (case and
    // accents ignored): the first `maxResults` in the given order, then sorted naturally by
    // name. No words match nothing.
    static std::vector<int> Find(const QStringList& names, const QString& text, int maxResults);
};

} // namespace Quillbeck::Vellix::App::Mvvm
