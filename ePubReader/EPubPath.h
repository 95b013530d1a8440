#pragma once
#include <QString>

namespace ePubReader {

// Paths inside the container are entry names with "/" separators and no leading "/".
// References (hrefs, src attributes, url(...)) are resolved against the folder of the
// document that holds them, percent-decoded, stripped of fragment and query, and normalised,
// so that two references to the same entry compare equal as whole paths.
class EPubPath
{
public:
    // The folder of a container path ("OEBPS/content.opf" -> "OEBPS", "content.opf" -> "").
    static QString FolderOf(const QString& path);

    // The container path a reference names, seen from a document in `baseFolder`. Empty when
    // the reference names nothing inside the container: empty, only a fragment, an absolute
    // URL (with a scheme), a NUL character, or ".." climbing above the container's root.
    static QString Resolve(const QString& baseFolder, const QString& reference);

    // The part of a reference after "#", empty when there is none.
    static QString Fragment(const QString& reference);
};

} // namespace ePubReader
