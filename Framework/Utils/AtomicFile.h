#pragma once
#include <QByteArray>
#include <QString>

#include <functional>

class QFileDevice;

namespace Quillbeck::Framework::Utils {

// How far a replacement goes before it counts as done.
enum class Durability {
    // Synced to disk, and the rename with it: what cannot be made again (library, settings,
    // statuses, grants, books, cached pages that are served as they are).
    Synced,
    // Flushed to the system only: files the application makes again from the book when
    // they are lost (thumbnails), written in loops where a sync per file would halve the pace.
    Flushed,
};

// The one way this application replaces a file as a whole, so that a reader sees either
// the old content or the new one, never a part, and a failure leaves nothing behind:
// the bytes go to a temporary file ("_" + a new GUID) in the target's folder, are flushed
// (and synced to disk), the temporary file is renamed over the target (and the folder is
// synced so that the rename survives a power cut). On any failure the temporary file is
// removed and the target keeps its previous content. Blocking: pool work.
class AtomicFile
{
public:
    // The target's folder must exist. Failures: FileNotFoundException (no folder),
    // UnauthorizedAccessException, IOException.
    static void Write(const QString& path, const QByteArray& bytes, Durability durability = Durability::Synced);
    // Streams the content: `fill` writes into the temporary file (and may throw).
    static void Write(const QString& path, const std::function<void(QFileDevice&)>& fill,
                      Durability durability = Durability::Synced);
    // The content is built once the temporary file exists, so that a folder that cannot
    // take the file fails before the work of building it.
    static void Replace(const QString& folder, const QString& fileName, const std::function<QByteArray()>& build);

    // Whether a file name is one of our temporary names (a leftover of a crash).
    static bool IsTemporaryName(const QString& fileName);

    // Renames an unreadable file out of the way ("_settings.xml" -> "_settings.unreadable-
    // <time>.xml") so that it is kept; returns the new path, or empty when that failed.
    static QString MoveAside(const QString& path);
};

} // namespace Quillbeck::Framework::Utils
