#pragma once
#include <QStringList>

namespace Quillbeck::Vellix::Model::Helpers {

// Orders the page names of an archive or an image folder. Names whose page numbers are
// zero-padded to one width, or whose page numbers have an outlier (a year, a volume number),
// keep the plain text order; the others are ordered naturally.
class PageNumberSorter
{
public:
    // In place, stably; an empty list is left alone.
    static void Sort(QStringList& pages);

private:
    static bool MustUseNaturalSort(const QStringList& pages);
    friend class PageNumberSorterProbe;
};

} // namespace Quillbeck::Vellix::Model::Helpers
