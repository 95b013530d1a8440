#pragma once
#include <QString>

#include <vector>

namespace Quillbeck::Vellix::App::Mvvm {

// The order and the titles of a shelf's tiles, worked out from plain copies of the titles so
// that it can run on the pool while the records stay on the main thread.
class TileListBuilder
{
public:
    struct Seed
    {
        QString Title;
        bool IsBook = false;
        // Position of the record in the caller's snapshot.
        int Index = 0;
    };
    struct Options
    {
        bool SmartRename = true;
        // The library's own root shelf: its titles are tidied, never shortened.
        bool IsUnfilteredRoot = false;
        bool SortFoldersFirst = false;
    };

    // Renames (when asked), then sorts stably in natural order.
    static std::vector<Seed> Arrange(std::vector<Seed> seeds, const Options& options);

    // Removes the prefix that nearly every book title shares, then tidies every book title
    // (spaces, "_" and "-" trimmed, "_" shown as a space). Shelf titles are left alone.
    static void SmartRenameBooks(std::vector<Seed>& seeds, bool isUnfilteredRoot);
    // The shared prefix of the titles, cut at its last separator; empty when none.
    static QString CommonPrefix(const std::vector<const QString*>& titles);
    static QString Tidy(const QString& title);
};

} // namespace Quillbeck::Vellix::App::Mvvm
