/*
 * Turns an EPUB container into a list of picture pages and reads those pages one at a time. The
 * public methods forward to coroutines that hold the shared State, hand the blocking container
 * work to a pool thread, and store or return its result after the await. Open has to finish before
 * pages can be requested, because it records the archive path and the container path of each page.
 * The pool jobs get copies of what they need and never touch State themselves. Disposal sets a
 * flag in State that the jobs of Open and GetThumbnail poll.
 */
#include "Model/Parsers/EPubParser.h"

#include "ePubReader/Epub.h"
#include "ePubReader/ZipContainer.h"
#include "Framework/Utils/Exceptions.h"
#include "Framework/Utils/ThreadHelper.h"
#include "Model/Parsers/ArchiveLimits.h"
#include "Model/Parsers/ParserSupport.h"

#include <QHash>
#include <QLoggingCategory>

#include <algorithm>
#include <optional>

Q_LOGGING_CATEGORY(lcEPubParser, "vellix.parsers.epub")

namespace Quillbeck::Vellix::Model::Parsers {

using namespace Quillbeck::Framework::Utils;
using ePubReader::Epub;

// Shared by the parser and each coroutine it has started, so it outlives a parser destroyed while
// a call is still suspended.
struct EPubParser::State
{
    ParserLifetime lifetime;
    QString archive;
    QStringList images;
    // Absent until Open or GetThumbnail has delivered a list, which GetPageCount reports as 0. It
    // runs parallel to imagePaths: the same index means the same page in both, so they have to be
    // replaced together.
    std::optional<QStringList> imagePages;
    // The container path of each page, so that a page is read without parsing the package again.
    QStringList imagePaths;
    // The first page, read by Open on its way through the container: the reading page and
    // the backgrounds ask for it right after Open. Served once, then read like any page.
    std::optional<QByteArray> firstPage;
    bool opened = false;
};

namespace {

const char* const OpenErrorMessage = "Error while opening EPub file";

// The limits are signed and the ZIP reader's are unsigned, so negatives are raised to 0 before the
// cast. Without that, -1 would turn into 18446744073709551615 and lift the bound altogether.
ePubReader::ZipLimits CurrentLimits()
{
    const ArchiveLimits limits = ArchiveLimits::Current();
    ePubReader::ZipLimits zip;
    zip.MaxEntries = std::uint64_t(std::max(0, limits.MaxEntries));
    zip.MaxEntryBytes = std::uint64_t(std::max<qint64>(0, limits.MaxEntryBytes));
    zip.MaxTotalBytes = std::uint64_t(std::max<qint64>(0, limits.MaxTotalBytes));
    return zip;
}

// Runs `work` and replaces its failure by the one message of Open and GetThumbnail,
// keeping the failure's kind where callers test it.
template <typename F>
auto WithOpenError(const QString& path, F&& work) -> decltype(work())
{
    try {
        return work();
    } catch (const OperationCanceledException&) {
        // Cancellation is not a failure of the book, so it passes through unlogged and with its
        // type intact.
        throw;
    } catch (const std::exception& e) {
        qCWarning(lcEPubParser) << "Can't open the EPUB file" << path << ":" << e.what();
        // The first matching type wins, so a type derived from another one in this chain has to be
        // tested before its base. Anything unmatched, even std::bad_alloc, ends up as the
        // FormatException below.
        if (dynamic_cast<const FileNotFoundException*>(&e))
            throw FileNotFoundException(OpenErrorMessage);
        if (dynamic_cast<const UnauthorizedAccessException*>(&e))
            throw UnauthorizedAccessException(OpenErrorMessage);
        if (dynamic_cast<const IOException*>(&e))
            throw IOException(OpenErrorMessage);
        if (dynamic_cast<const NotSupportedException*>(&e))
            throw NotSupportedException(OpenErrorMessage);
        throw FormatException(OpenErrorMessage);
    }
}

using Flag = std::shared_ptr<const std::atomic_bool>;

// The work of Open and GetThumbnail ends between two steps once the parser is disposed, so
// that a book opened and closed again does not keep a pool thread busy.
std::function<bool()> StopWhenSet(Flag disposed)
{
    // The closure shares ownership of the flag, so it can be asked even after the parser is gone.
    // Relaxed order is enough because the flag announces no other data.
    return [disposed = std::move(disposed)] { return disposed->load(std::memory_order_relaxed); };
}

// The bytes of the page at that container path; empty when it is missing.
QByteArray ReadEntry(ePubReader::ZipContainer& zip, const QString& entryPath)
{
    // An empty path counts as missing without a lookup. An entry of zero bytes gives the same
    // empty result as a missing one, and callers treat the two alike.
    const std::optional<qsizetype> entry = entryPath.isEmpty() ? std::nullopt : zip.Find(entryPath);
    return entry ? zip.Read(*entry) : QByteArray();
}

struct OpenedBook
{
    EPubParser::ImagePageList pages;
    std::optional<QByteArray> firstPage;
};

OpenedBook ReadPageList(const QString& path, const Flag& disposed)
{
    OpenedBook opened = WithOpenError(path, [&] {
        // The job may have waited in the pool's queue, so the flag is tested before the file is
        // opened at all.
        if (disposed->load(std::memory_order_relaxed))
            throw OperationCanceledException();
        Epub epub(path, CurrentLimits());
        OpenedBook book;
        book.pages = EPubParser::CalculateImagePages(epub, false, StopWhenSet(disposed));
        if (!book.pages.ImagePaths.isEmpty()) {
            // A page that does not read is left for GetPage, which reports it.
            try {
                QByteArray first = ReadEntry(epub.Zip(), book.pages.ImagePaths.first());
                // An empty first page is not kept either: firstPage stays unset, and a request for
                // index 0 then takes the normal path through ReadPage, which throws with the page
                // number.
                if (!first.isEmpty())
                    book.firstPage = std::move(first);
            } catch (const std::exception&) {
            }
        }
        return book;
    });
    return opened;
}

struct Thumbnail
{
    EPubParser::ImagePageList pages;
    std::optional<QByteArray> bytes;
};

Thumbnail ReadThumbnail(const QString& path, const Flag& disposed)
{
    return WithOpenError(path, [&] {
        if (disposed->load(std::memory_order_relaxed))
            throw OperationCanceledException();
        Epub epub(path, CurrentLimits());
        Thumbnail thumbnail;
        // The walk ends at the first page, so ImagePages holds at most one entry here, while
        // Images is still the complete manifest list.
        thumbnail.pages = EPubParser::CalculateImagePages(epub, true, StopWhenSet(disposed));
        if (!thumbnail.pages.ImagePages.isEmpty())
            thumbnail.bytes = epub.GetImageContent(thumbnail.pages.ImagePages.first());
        // Covers three cases: no image page, a page without content, and a page whose content is
        // empty. Bytes left unset after the cover has been tried mean that the book has no picture
        // to show.
        if (!thumbnail.bytes || thumbnail.bytes->isEmpty()) {
            const QByteArray cover = epub.Cover();
            thumbnail.bytes = cover.isEmpty() ? std::nullopt : std::optional<QByteArray>(cover);
        }
        return thumbnail;
    });
}

// Runs on the pool and opens its own container, so simultaneous page requests share no reader.
// Cancellation is tested once, before the opening; a read that has begun runs to its end. The
// message counts from 1, so index 0 is reported as page 1.
QByteArray ReadPage(const QString& path, const QString& entryPath, const QString& href, int index,
                    const std::shared_ptr<const std::atomic_bool>& cancelled)
{
    if (cancelled->load(std::memory_order_relaxed))
        throw OperationCanceledException();
    ePubReader::ZipContainer zip = ePubReader::ZipContainer::OpenFile(path, CurrentLimits());
    const QByteArray bytes = ReadEntry(zip, entryPath);
    if (bytes.isEmpty())
        throw FormatException("The image '" + href.toStdString() + "' of page " + std::to_string(index + 1)
                              + " is missing from the EPUB file.");
    return bytes;
}

// A free function taking its arguments by value: the coroutine frame then owns the state and the
// path, and nothing depends on the parser object surviving the await.
QCoro::Task<void> OpenAsync(std::shared_ptr<EPubParser::State> state, QString path)
{
    state->lifetime.ThrowIfDisposed("Open");
    if (state->opened)
        throw InvalidOperationException("Open called twice on one parser");
    // Set before the await, so that a second Open is refused even while the first is still
    // running. It is not reset on failure, so a parser whose Open failed cannot be opened again.
    state->opened = true;
    state->archive = path;
    auto work = [path, disposed = state->lifetime.DisposedFlag()] { return ReadPageList(path, disposed); };
    OpenedBook book = co_await ThreadHelper::RunOnPool(std::move(work));
    // Dispose may have run during the await. Checking before the assignments keeps a late result
    // from refilling the lists it has cleared.
    state->lifetime.ThrowIfCancelled();
    state->images = std::move(book.pages.Images);
    state->imagePages = std::move(book.pages.ImagePages);
    state->imagePaths = std::move(book.pages.ImagePaths);
    state->firstPage = std::move(book.firstPage);
}

QCoro::Task<PageInfoPtr> GetPageAsync(std::shared_ptr<EPubParser::State> state, PageRequest request)
{
    state->lifetime.ThrowIfDisposed("GetPage");
    state->lifetime.ThrowIfCancelled(&request);
    // Without a page list the count is 0, so every index is rejected. With 3 pages, 0 to 2 are
    // accepted and 3 throws.
    const qsizetype count = state->imagePages ? state->imagePages->size() : 0;
    if (request.Index < 0 || request.Index >= count)
        throw ArgumentOutOfRangeException("page index " + std::to_string(request.Index) + " is outside the "
                                              + std::to_string(count) + " pages of the book",
                                          "pageRequest");
    // The exchange empties firstPage while taking the bytes, so the memory is not held for the
    // whole reading session and a second request for index 0 goes to the container.
    if (request.Index == 0 && state->firstPage)
        co_return std::make_unique<PageInfo>(*std::exchange(state->firstPage, std::nullopt));
    // Copied before the await, since Dispose clears these fields and may do so while the job is
    // running.
    const QString path = state->archive;
    const QString href = state->imagePages->at(request.Index);
    const QString entryPath = state->imagePaths.value(request.Index);
    auto work = [path, entryPath, href, index = request.Index, cancelled = request.CancellationFlag()] {
        return ReadPage(path, entryPath, href, index, cancelled);
    };
    QByteArray bytes = co_await ThreadHelper::RunOnPool(std::move(work));
    state->lifetime.ThrowIfCancelled(&request);
    co_return std::make_unique<PageInfo>(bytes);
}

QCoro::Task<PageInfoPtr> GetThumbnailAsync(std::shared_ptr<EPubParser::State> state, QString path)
{
    state->lifetime.ThrowIfDisposed("GetThumbnail");
    auto work = [path, disposed = state->lifetime.DisposedFlag()] { return ReadThumbnail(path, disposed); };
    Thumbnail thumbnail = co_await ThreadHelper::RunOnPool(std::move(work));
    state->lifetime.ThrowIfCancelled();
    // A parser opened for reading keeps its full page list.
    if (!state->opened) {
        // The list of an unopened parser has at most one page, so GetPageCount then gives 0 or 1
        // whatever the length of the book. Since opened is set at the start of Open, a thumbnail
        // finishing during Open does not write here either.
        state->images = std::move(thumbnail.pages.Images);
        state->imagePages = std::move(thumbnail.pages.ImagePages);
        state->imagePaths = std::move(thumbnail.pages.ImagePaths);
    }
    if (!thumbnail.bytes)
        co_return PageInfoPtr();
    co_return std::make_unique<PageInfo>(*thumbnail.bytes);
}

} // namespace

EPubParser::ImagePageList EPubParser::CalculateImagePages(Epub& epub, bool stopAfterFirstPage,
                                                          const std::function<bool()>& stopRequested)
{
    ImagePageList list;
    const ePubReader::Package& package = epub.Package();
    // Manifest positions of the images by container path, so that a document's references
    // are looked up instead of every image being tested against every document.
    QStringList imagePaths;
    // The values are positions valid in both list.Images and imagePaths, which grow in step.
    // Several manifest items may share one path, hence a list per path. An item without a path
    // cannot be found through a document, but can still be a page if the spine names it directly.
    QHash<QString, QList<qsizetype>> imagesByPath;
    for (const ePubReader::Item& item : package.Manifest)
        if (item.MediaType.startsWith(u"image/")) {
            if (!item.Path.isEmpty())
                imagesByPath[item.Path].append(list.Images.size());
            list.Images.append(item.Href);
            imagePaths.append(item.Path);
        }
    const auto append = [&](const QString& href, const QString& path) {
        list.ImagePages.append(href);
        list.ImagePaths.append(path);
    };

    QList<qsizetype> referenced;
    for (const ePubReader::ItemRef& ref : package.Spine) {
        if (stopRequested && stopRequested())
            throw OperationCanceledException();
        // A spine entry whose id is not in the manifest is skipped, as are items of other media
        // types below.
        const ePubReader::Item* item = epub.FindItemById(ref.Idref);
        if (!item)
            continue;
        if (item->MediaType.startsWith(u"image/")) {
            append(item->Href, item->Path);
            if (stopAfterFirstPage)
                return list;
        } else if (item->MediaType == u"application/xhtml+xml") {
            // A document listed in the manifest but missing from the container adds nothing.
            const std::optional<QSet<QString>> references = epub.GetImageReferences(item->Href);
            if (!references)
                continue;
            // The images it refers to, in manifest order.
            referenced.clear();
            for (const QString& path : *references)
                if (const auto it = imagesByPath.constFind(path); it != imagesByPath.cend())
                    referenced.append(*it);
            // The references come from a QSet, which has no defined order, so sorting the
            // positions is what restores manifest order. With manifest images a, b, c and a spine
            // of a document referring to c and a, followed by b itself, the pages are a, c, b. An
            // image used by two documents becomes two pages.
            std::sort(referenced.begin(), referenced.end());
            for (const qsizetype i : referenced) {
                append(list.Images[i], imagePaths[i]);
                if (stopAfterFirstPage)
                    return list;
            }
        }
    }
    return list;
}

EPubParser::EPubParser() : _state(std::make_shared<State>()) {}

EPubParser::~EPubParser()
{
    // Only raises the flag; the State itself is freed when the last running coroutine lets go of
    // it.
    _state->lifetime.MarkDisposed();
}

QCoro::Task<void> EPubParser::Open(QString path)
{
    return OpenAsync(_state, std::move(path));
}

int EPubParser::GetPageCount() const
{
    return _state->imagePages ? int(_state->imagePages->size()) : 0;
}

QCoro::Task<PageInfoPtr> EPubParser::GetPage(PageRequest pageRequest)
{
    return GetPageAsync(_state, std::move(pageRequest));
}

QCoro::Task<PageInfoPtr> EPubParser::GetThumbnail(QString path)
{
    return GetThumbnailAsync(_state, std::move(path));
}

void EPubParser::Dispose()
{
    _state->lifetime.MarkDisposed();
    // The list is emptied but stays present, so GetPageCount gives 0 and IsTextEpub true after
    // disposal.
    if (_state->imagePages)
        _state->imagePages->clear();
    _state->imagePaths.clear();
    _state->firstPage.reset();
    _state->archive.clear();
}

bool EPubParser::IsTextEpub() const
{
    return !_state->imagePages || _state->imagePages->size() <= 1;
}

QStringList EPubParser::ImagePages() const
{
    return _state->imagePages.value_or(QStringList());
}

} // namespace Quillbeck::Vellix::Model::Parsers
