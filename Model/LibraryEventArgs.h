#pragma once
#include "Framework/Utils/Event.h"
#include "Model/Book.h"

#include <cstdint>
#include <stdexcept>

namespace Quillbeck::Vellix::Model {

class Library;

enum class LibraryRefreshStatus { Discovering = 0, Merging = 1 };

// Progress of a refresh: the books and shelves found since the previous event.
struct LibraryRefreshUpdatedEventArgs
{
    LibraryRefreshUpdatedEventArgs(LibraryRefreshStatus status, int32_t booksDiscoveredCount,
                                   int32_t shelvesDiscoveredCount)
        : Status(status), BooksDiscoveredCount(booksDiscoveredCount), ShelvesDiscovoredCount(shelvesDiscoveredCount)
    {
    }
    LibraryRefreshStatus Status;
    int32_t BooksDiscoveredCount;
    // Spelled as the pages know it.
    int32_t ShelvesDiscovoredCount;
};

struct LibraryRefreshEndEventArgs
{
    explicit LibraryRefreshEndEventArgs(bool hasChanges) : HasChanges(hasChanges) {}
    // Whether the operation changed the shelf tree.
    bool HasChanges;
    // Set when the operation failed; the tree keeps whatever was merged before the failure.
    QString Error;
};

struct ThumbnailEventArgs
{
    explicit ThumbnailEventArgs(BookPtr book) : Book(std::move(book)) {}
    BookPtr Book;
};

// Adding a folder that lies inside a library folder (or is one).
struct FolderAlreadyPresentException : std::runtime_error
{
    FolderAlreadyPresentException() : std::runtime_error("The folder is already part of the library.") {}
};

// Library events: raised on the main thread, synchronously, with the library as sender.
using LibraryEvent = Framework::Utils::Event<Library*>;
using LibraryEventHandler = LibraryEvent::Handler;
using LibraryRefreshUpdatedEvent = Framework::Utils::Event<Library*, const LibraryRefreshUpdatedEventArgs&>;
using LibraryRefreshUpdatedEventHandler = LibraryRefreshUpdatedEvent::Handler;
using LibraryRefreshEndEvent = Framework::Utils::Event<Library*, const LibraryRefreshEndEventArgs&>;
using LibraryRefreshEndEventHandler = LibraryRefreshEndEvent::Handler;
using LibraryThumbnailEvent = Framework::Utils::Event<Library*, const ThumbnailEventArgs&>;
using LibraryThumbnailEventHandler = LibraryThumbnailEvent::Handler;

} // namespace Quillbeck::Vellix::Model
