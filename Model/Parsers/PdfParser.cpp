/*
 * Opens a PDF document on the thread pool and serves its pages as encoded bytes or as pictures
 * ready for the screen. Open and GetThumbnail both load through LoadAsync, which stores the
 * document in the shared State; page requests then take their own reference to it into the pool
 * work. Each task checks for disposal when it starts and for cancellation after its pool work. The
 * document's mode decides whether GetPageImage can render, and a page without an image is an error
 * for GetPage but an empty result for GetThumbnail.
 */
#include "Model/Parsers/PdfParser.h"

#include "Framework/Utils/Exceptions.h"
#include "Framework/Utils/ThreadHelper.h"
#include "Model/Parsers/ParserSupport.h"
#include "Model/Parsers/PdfParserDocument.h"

#include <optional>

namespace Quillbeck::Vellix::Model::Parsers {

using namespace Quillbeck::Framework::Utils;

// Held by the parser and by each running coroutine, so it outlives a parser destroyed in the
// middle of a task.
struct PdfParser::State
{
    ParserLifetime lifetime;
    // Shared with the pool work of running requests, so Dispose never frees it under them.
    std::shared_ptr<PdfParserDocument> doc;
    bool useFallbackParser = false;
    // Set by Open alone; a document loaded for a thumbnail does not count as opened.
    bool opened = false;
};

namespace {

std::optional<QByteArray> RenderPage(const std::shared_ptr<PdfParserDocument>& doc, int index,
                                     std::optional<int> width, std::optional<int> height,
                                     const std::shared_ptr<const std::atomic_bool>& cancelled)
{
    // Looked at once, before the work starts: a request cancelled while it waited for a pool
    // thread costs no rendering, but a rendering under way runs to its end.
    if (cancelled && cancelled->load(std::memory_order_relaxed))
        throw OperationCanceledException();
    return doc->GetPage(index, width, height);
}

QCoro::Task<void> LoadAsync(std::shared_ptr<PdfParser::State> state, QString path)
{
    auto work = [path] { return PdfParserDocument::Open(path); };
    std::shared_ptr<PdfParserDocument> doc = co_await ThreadHelper::RunOnPool(std::move(work));
    // Comes before the state is touched, so a document that finished loading after Dispose is
    // dropped and freed instead of being kept open by a disposed parser.
    state->lifetime.ThrowIfCancelled();
    state->useFallbackParser = doc->GetMode() == PdfParserDocument::Mode::Fallback;
    state->doc = std::move(doc);
}

QCoro::Task<void> OpenAsync(std::shared_ptr<PdfParser::State> state, QString path)
{
    state->lifetime.ThrowIfDisposed("Open");
    if (state->opened)
        throw InvalidOperationException("Open called twice on one parser");
    // Set before the load is awaited, so an overlapping second Open is refused. It stays set when
    // the load fails.
    state->opened = true;
    co_await LoadAsync(state, std::move(path));
}

// The page's bytes; nothing only in fallback mode, for a page without a JPEG image.
QCoro::Task<std::optional<QByteArray>> PageBytesAsync(std::shared_ptr<PdfParser::State> state, PageRequest request)
{
    // Without a loaded document the count is 0 and any index is refused, which also keeps the work
    // below from getting a null document.
    const int count = state->doc ? state->doc->PageCount() : 0;
    if (request.Index < 0 || request.Index >= count)
        throw ArgumentOutOfRangeException("page index " + std::to_string(request.Index) + " is outside the "
                                              + std::to_string(count) + " pages of the document",
                                          "pageRequest");
    // The captured doc keeps the document alive if Dispose resets the state's pointer meanwhile.
    // The captured flag covers only this request; disposal is noticed after the co_await.
    auto work = [doc = state->doc, index = request.Index, width = request.TargetWidth, height = request.TargetHeight,
                 cancelled = request.CancellationFlag()] { return RenderPage(doc, index, width, height, cancelled); };
    std::optional<QByteArray> bytes = co_await ThreadHelper::RunOnPool(std::move(work));
    state->lifetime.ThrowIfCancelled(&request);
    co_return bytes;
}

QCoro::Task<PageInfoPtr> GetPageAsync(std::shared_ptr<PdfParser::State> state, PageRequest request)
{
    state->lifetime.ThrowIfDisposed("GetPage");
    state->lifetime.ThrowIfCancelled(&request);
    // Kept for the message below, because the request is moved away in the next step.
    const int index = request.Index;
    std::optional<QByteArray> bytes = co_await PageBytesAsync(state, std::move(request));
    // The message counts pages from 1: index 4 is reported as page 5.
    if (!bytes)
        throw FormatException("Page " + std::to_string(index + 1)
                              + " of the PDF document holds no JPEG image that can be shown.");
    co_return std::make_unique<PageInfo>(*bytes);
}

QCoro::Task<QImage> GetPageImageAsync(std::shared_ptr<PdfParser::State> state, PageRequest request)
{
    state->lifetime.ThrowIfDisposed("GetPage");
    state->lifetime.ThrowIfCancelled(&request);
    const int count = state->doc ? state->doc->PageCount() : 0;
    if (request.Index < 0 || request.Index >= count)
        throw ArgumentOutOfRangeException("page index " + std::to_string(request.Index) + " is outside the "
                                              + std::to_string(count) + " pages of the document",
                                          "pageRequest");
    // Checked before any pool work, so in fallback mode the caller gets the null image without a
    // rendering attempt and can turn to GetPage.
    if (state->doc->GetMode() != PdfParserDocument::Mode::Primary)
        co_return QImage();
    auto work = [doc = state->doc, index = request.Index, width = request.TargetWidth, height = request.TargetHeight,
                 cancelled = request.CancellationFlag()] {
        if (cancelled && cancelled->load(std::memory_order_relaxed))
            throw OperationCanceledException();
        return doc->RenderOnWhite(index, width, height);
    };
    QImage image = co_await ThreadHelper::RunOnPool(std::move(work));
    state->lifetime.ThrowIfCancelled(&request);
    co_return image;
}

QCoro::Task<PageInfoPtr> GetThumbnailAsync(std::shared_ptr<PdfParser::State> state, QString path)
{
    state->lifetime.ThrowIfDisposed("GetThumbnail");
    // A document that is already loaded is used as it is, and the path is then ignored.
    if (!state->doc)
        co_await LoadAsync(state, std::move(path));
    // Needed before asking for page 0, which PageBytesAsync would refuse as out of range in an
    // empty document.
    if (state->doc->PageCount() == 0)
        co_return PageInfoPtr();
    std::optional<QByteArray> bytes = co_await PageBytesAsync(state, PageRequest(0));
    if (!bytes)
        co_return PageInfoPtr();
    co_return std::make_unique<PageInfo>(*bytes);
}

} // namespace

PdfParser::PdfParser() : _state(std::make_shared<State>()) {}

PdfParser::~PdfParser()
{
    _state->lifetime.MarkDisposed();
}

QCoro::Task<void> PdfParser::Open(QString path)
{
    return OpenAsync(_state, std::move(path));
}

int PdfParser::GetPageCount() const
{
    return _state->doc ? _state->doc->PageCount() : 0;
}

QCoro::Task<PageInfoPtr> PdfParser::GetPage(PageRequest pageRequest)
{
    return GetPageAsync(_state, std::move(pageRequest));
}

QCoro::Task<QImage> PdfParser::GetPageImage(PageRequest pageRequest)
{
    return GetPageImageAsync(_state, std::move(pageRequest));
}

QCoro::Task<PageInfoPtr> PdfParser::GetThumbnail(QString path)
{
    return GetThumbnailAsync(_state, std::move(path));
}

void PdfParser::Dispose()
{
    // Marked first, then the parser's reference is dropped. The document itself closes once the
    // last running pool work lets go of its own reference.
    _state->lifetime.MarkDisposed();
    _state->doc.reset();
}

bool PdfParser::UsesFallbackParser() const
{
    // False until a load has completed; Dispose does not reset it.
    return _state->useFallbackParser;
}

} // namespace Quillbeck::Vellix::Model::Parsers
