/*
 * Lists a folder's image files as the pages of a book and reads each page's bytes on the thread
 * pool. The public methods pass a shared State to coroutines, which check it on the main thread,
 * send copied paths to the pool and check it again when the result is back. Open fills the sorted
 * page list that GetPage indexes. The thumbnail calls list the folder themselves, so they need no
 * prior Open. Disposal makes a running task end as cancelled instead of delivering its result.
 */
#include "Model/Parsers/FolderParser.h"

#include "Framework/Utils/Exceptions.h"
#include "Framework/Utils/FileErrors.h"
#include "Framework/Utils/ThreadHelper.h"
#include "Model/Helpers/ExtensionsHelper.h"
#include "Model/Helpers/PageNumberSorter.h"
#include "Model/Parsers/ArchiveLimits.h"
#include "Model/Parsers/ParserSupport.h"

#include <QDir>
#include <QFileInfo>

namespace Quillbeck::Vellix::Model::Parsers {

using namespace Quillbeck::Framework::Utils;
using Helpers::ExtensionsHelper;
using Helpers::PageNumberSorter;

// Each coroutine holds its own shared_ptr to this, so the fields stay valid when the parser is
// destroyed during a co_await.
struct FolderParser::State
{
    ParserLifetime lifetime;
    QString folder;
    // Empty until Open completes and again after Dispose, so the page count is 0 at both times.
    QStringList pages;
    // Never reset: after an Open that failed, a second Open on this parser is still refused.
    bool opened = false;
};

namespace {

// The image files directly in the folder, by name (the listing order the user sees).
QStringList ListImages(const QString& folder)
{
    const QFileInfo info(folder);
    // QDir would return a plain empty list for a missing or unreadable folder, so these checks
    // keep such failures apart from a folder without images.
    if (!info.exists())
        throw FileNotFoundException("folder not found: " + folder.toStdString());
    if (!info.isDir())
        throw ArgumentException("not a folder: " + folder.toStdString(), "path");
    QDir dir(folder);
    if (!info.isReadable() || !dir.isReadable())
        throw UnauthorizedAccessException("cannot list the folder: " + folder.toStdString());
    QStringList images;
    const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo& file : files) {
        // Absolute, so that a later GetPage does not depend on the working directory of that
        // moment.
        const QString path = file.absoluteFilePath();
        if (ExtensionsHelper::IsImage(path))
            images.append(path);
    }
    return images;
}

QCoro::Task<void> OpenAsync(std::shared_ptr<FolderParser::State> state, QString path)
{
    state->lifetime.ThrowIfDisposed("Open");
    if (state->opened)
        throw InvalidOperationException("Open called twice on one parser");
    // Set before the first co_await, so a second Open is refused even while the first is still
    // listing.
    state->opened = true;
    state->folder = path;
    auto work = [path] {
        QStringList images = ListImages(path);
        PageNumberSorter::Sort(images);
        return images;
    };
    QStringList pages = co_await ThreadHelper::RunOnPool(std::move(work));
    // Must come before the assignment: a Dispose during the listing has already cleared the pages,
    // and storing the result would fill them again.
    state->lifetime.ThrowIfCancelled();
    state->pages = std::move(pages);
}

QCoro::Task<PageInfoPtr> GetPageAsync(std::shared_ptr<FolderParser::State> state, PageRequest request)
{
    state->lifetime.ThrowIfDisposed("GetPage");
    state->lifetime.ThrowIfCancelled(&request);
    // Before Open the size is 0, so even index 0 is refused here.
    if (request.Index < 0 || request.Index >= state->pages.size())
        throw ArgumentOutOfRangeException("page index " + std::to_string(request.Index) + " is outside the "
                                              + std::to_string(state->pages.size()) + " pages of the folder",
                                          "pageRequest");
    // The path and the limit are copied here on the main thread; the pool work never reads State,
    // which Dispose may clear meanwhile.
    const QString file = state->pages.at(request.Index);
    const qint64 maxBytes = ArchiveLimits::Current().MaxEntryBytes;
    auto work = [file, maxBytes] { return ParserSupport::ReadFile(file, maxBytes); };
    QByteArray bytes = co_await ThreadHelper::RunOnPool(std::move(work));
    state->lifetime.ThrowIfCancelled(&request);
    co_return std::make_unique<PageInfo>(bytes);
}

QCoro::Task<PageInfoPtr> GetThumbnailAsync(std::shared_ptr<FolderParser::State> state, QString path)
{
    state->lifetime.ThrowIfDisposed("GetThumbnail");
    state->folder = path;
    const qint64 maxBytes = ArchiveLimits::Current().MaxEntryBytes;
    auto work = [path, maxBytes]() -> std::optional<QByteArray> {
        // Not sorted by page number: with 2.jpg and 10.jpg the name order starts with 10.jpg, and
        // that file is taken.
        const QStringList images = ListImages(path);
        if (images.isEmpty())
            return std::nullopt;
        return ParserSupport::ReadFile(images.first(), maxBytes);
    };
    std::optional<QByteArray> bytes = co_await ThreadHelper::RunOnPool(std::move(work));
    state->lifetime.ThrowIfCancelled();
    // A folder without images gives a null page, not an exception.
    if (!bytes)
        co_return PageInfoPtr();
    co_return std::make_unique<PageInfo>(*bytes);
}

} // namespace

FolderParser::FolderParser() : _state(std::make_shared<State>()) {}

FolderParser::~FolderParser()
{
    // Only marks the state; running tasks see the mark when they resume, and the last holder frees
    // the state.
    _state->lifetime.MarkDisposed();
}

QCoro::Task<void> FolderParser::Open(QString path)
{
    return OpenAsync(_state, std::move(path));
}

int FolderParser::GetPageCount() const
{
    return int(_state->pages.size());
}

QCoro::Task<PageInfoPtr> FolderParser::GetPage(PageRequest pageRequest)
{
    return GetPageAsync(_state, std::move(pageRequest));
}

QCoro::Task<PageInfoPtr> FolderParser::GetThumbnail(QString path)
{
    return GetThumbnailAsync(_state, std::move(path));
}

IBookParser::ThumbnailReader FolderParser::BlockingThumbnailReader(const QString& path)
{
    // Disposal is checked when the reader is made, not when it runs.
    _state->lifetime.ThrowIfDisposed("GetThumbnail");
    _state->folder = path;
    const qint64 maxBytes = ArchiveLimits::Current().MaxEntryBytes;
    // Captures only values, so it can run on a pool thread after the parser is gone. Without an
    // image it returns false and leaves the buffer as it was.
    return [path, maxBytes](QByteArray& into) {
        const QStringList images = ListImages(path);
        if (images.isEmpty())
            return false;
        into = ParserSupport::ReadFile(images.first(), maxBytes);
        return true;
    };
}

void FolderParser::Dispose()
{
    _state->lifetime.MarkDisposed();
    _state->folder.clear();
    _state->pages.clear();
}

QStringList FolderParser::PagePaths() const
{
    return _state->pages;
}

} // namespace Quillbeck::Vellix::Model::Parsers
