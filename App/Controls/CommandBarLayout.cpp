/*
 * Moves command names between the bar's list and the overflow list, and picks a layout from the
 * width; SetCommandBarIndexesInTags must run while the commands still stand in their original
 * order, because a returning command is placed by its tag.
 */
#include "Controls/CommandBarLayout.h"

#include <algorithm>

namespace Quillbeck::Vellix::App::Controls {

CommandBarLayout::CommandBarLayout(QStringList primary, QStringList secondary)
    : _primary(std::move(primary)), _secondary(std::move(secondary))
{
}

CommandBarLayout::Layout CommandBarLayout::LayoutForWidth(double width)
{
    if (width > 800)
        return Wide;
    if (width < 720)
        return Narrow;
    return Medium;
}

void CommandBarLayout::SetCommandBarIndexesInTags()
{
    for (int i = 0; i < _primary.size(); ++i)
        _tags.insert(_primary[i], i);
    _indexesAreSet = true;
}

void CommandBarLayout::FromPrimaryToSecondary(const QString& element)
{
    if (!_primary.contains(element))
        return;
    _primary.removeAll(element);
    _secondary.append(element);
}

void CommandBarLayout::FromSecondaryToPrimary(const QString& element)
{
    if (!_secondary.contains(element))
        return;
    _secondary.removeAll(element);
    // An untagged element has tag -1 and lands at 0; tag 3 with two commands left becomes 2, the
    // end.
    const int index = std::clamp(Tag(element), 0, int(_primary.size()));
    _primary.insert(index, element);
    _enabled[element] = true;
}

} // namespace Quillbeck::Vellix::App::Controls
