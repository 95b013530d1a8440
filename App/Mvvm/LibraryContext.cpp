/*
 * Connects the library view models to the application's singletons: most methods pass the call on
 * to a helper, the dialog service, the main page or the library. Rendering a book's first page is
 * the exception. It fetches the file, opens a parser, copies out the page's bytes, closes the
 * parser and only then decodes the picture on the pool.
 */
#include "Mvvm/LibraryContext.h"

#include "Common/DialogService.h"
#include "Common/KidsCornerHelper.h"
#include "Common/StartScreenManager.h"
#include "Controls/MainPage.h"
#include "Controls/OnScreenNotifier.h"
#include "Framework/Utils/ThreadHelper.h"
#include "Model/Library.h"
#include "Model/Parsers/BookParserFactory.h"
#include "Model/Parsers/IBookParser.h"
#include "Model/Settings.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QStandardPaths>

namespace Quillbeck::Vellix::App::Mvvm {

using Framework::Utils::ThreadHelper;

LibraryContext::LibraryContext(Model::Library& library, Model::Settings& settings)
    : _library(library), _settings(settings)
{
}

LibraryContext::~LibraryContext() = default;

std::shared_ptr<LibraryContext> LibraryContext::Default()
{
    // Each call builds a new context over the same two singletons, so delays changed on one
    // context do not affect another.
    return std::make_shared<LibraryContext>(Model::Library::Instance(), Model::Settings::Instance());
}

bool LibraryContext::IsRunningInKidsCorner() const
{
    return Common::KidsCornerHelper::IsRunningInKidsCorner();
}

QString LibraryContext::KidsCornerLabel() const
{
    return Common::KidsCornerHelper::GetKidsCornerLabel();
}

bool LibraryContext::SecondaryTileExists(const QString& tileId) const
{
    return Common::StartScreenManager::TileService().SecondaryTileExists(tileId);
}

// The message is taken by value because the coroutine keeps it in its own frame; a reference could
// dangle once the caller goes on.
QCoro::Task<void> LibraryContext::ShowGenericError(QString message)
{
    co_await Common::DialogService::Instance()->ShowGenericErrorAsync(std::move(message));
}

QCoro::Task<QString> LibraryContext::ShowDialog(QString content, QString title, QList<DialogChoice> commands,
                                                QString cancelId)
{
    QList<Common::DialogCommand> list;
    for (const auto& command : commands)
        list.append({command.Label, command.Id});
    co_return co_await Common::DialogService::Instance()->ShowAsync(std::move(content), std::move(title),
                                                                    std::move(list), std::move(cancelId));
}

void LibraryContext::ShowNotifier(const QString& text, int milliseconds)
{
    // Without a main page there is nowhere to show the banner, and the call does nothing.
    if (auto* page = Controls::MainPage::Instance())
        page->Notifier()->Display(text, milliseconds);
}

void LibraryContext::HideNotifier()
{
    if (auto* page = Controls::MainPage::Instance())
        page->Notifier()->Hide();
}

namespace {

QImage DecodeToFit(QByteArray bytes, QSize bounds)
{
    // The buffer reads from the by-value parameter, so the bytes stay alive for the whole decode
    // on the pool thread.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // A 2000x3000 page for bounds of 400x300 is decoded at 400x600, which covers both sides. A
    // 1000x200 page for 500x400 would need 2000x400, so it keeps its own size: pictures are only
    // ever scaled down here.
    if (bounds.isValid() && !bounds.isEmpty() && size.isValid() && size.width() > bounds.width()) {
        // Wide enough to cover the bounds: the background is cropped to fill, not letterboxed.
        const QSize scaled = size.scaled(bounds, Qt::KeepAspectRatioByExpanding);
        if (scaled.width() < size.width())
            reader.setScaledSize(scaled);
    }
    QImage image = reader.read();
    if (image.isNull())
        return {};
    return image.convertToFormat(QImage::Format_RGB32);
}

} // namespace

QCoro::Task<QImage> LibraryContext::RenderFirstPage(Model::BookPtr book, QSize bounds)
{
    if (!book)
        co_return QImage();
    auto item = book->GetStorageItem();
    const QString path = co_await std::move(item);
    std::unique_ptr<Model::Parsers::IBookParser> parser = Model::Parsers::BookParserFactory::GetParser(*book);
    if (!parser)
        co_return QImage();
    std::exception_ptr failure;
    QByteArray bytes;
    try {
        co_await parser->Open(path);
        auto page = co_await parser->GetPage(Model::Parsers::PageRequest(0));
        if (page) {
            // The bytes are taken before the page is disposed, and decoding later needs neither
            // page nor parser.
            bytes = page->Bytes();
            page->Dispose();
        }
    } catch (...) {
        // The exception is kept rather than passed on at once, so that the parser is disposed on
        // both paths before the caller sees the failure.
        failure = std::current_exception();
    }
    parser->Dispose();
    if (failure)
        std::rethrow_exception(failure);
    if (bytes.isEmpty())
        co_return QImage();
    co_return co_await ThreadHelper::RunOnPool(&DecodeToFit, std::move(bytes), bounds);
}

QCoro::Task<void> LibraryContext::GenerateThumbnails(std::shared_ptr<Model::Shelf> shelf)
{
    co_await _library.GenerateThumbnails(std::move(shelf));
}

void LibraryContext::StopThumbnailsGeneration()
{
    _library.StopThumbnailsGeneration();
}

} // namespace Quillbeck::Vellix::App::Mvvm
