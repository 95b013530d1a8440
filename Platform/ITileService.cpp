/*
 * Decides which texts may serve as tile ids and turns a refusal into an exception.
 */
#include "Platform/ITileService.h"

#include "Framework/Utils/Exceptions.h"

namespace Quillbeck::Vellix::Platform {

bool ITileService::IsValidTileId(const QString& tileId)
{
    // Refusing a leading dot rules out "." and ".." as well as hidden file names, while "book.1"
    // passes.
    if (tileId.isEmpty() || tileId.size() > 128 || tileId.startsWith(u'.'))
        return false;
    for (QChar c : tileId) {
        const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')
                           || c == u'-' || c == u'_' || c == u'.';
        if (!plain)
            return false;
    }
    return true;
}

void ITileService::CheckTileId(const QString& tileId)
{
    // A refused id can be of any length, so the message quotes at most 64 characters.
    if (!IsValidTileId(tileId))
        throw Framework::Utils::ArgumentException("Not a tile id: " + tileId.left(64).toStdString());
}

} // namespace Quillbeck::Vellix::Platform
