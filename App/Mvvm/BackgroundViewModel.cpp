/*
 * Picks a book, renders its first page and publishes the picture under an address that the page
 * can load. A request waits in GetBackgroundImageAfter, goes on to GetBackgroundImage and
 * ShowFirstPageOf, and ends in SetBackgroundImage, which also releases the address shown before.
 * Each request carries the generation it started under and gives up after a wait if that number
 * has moved on or the view model is disposed.
 */
#include "Mvvm/BackgroundViewModel.h"

#include "Common/ImageSourceHelper.h"
#include "Common/KidsCornerFilter.h"
#include "Framework/Utils/ThreadHelper.h"
#include "Model/Library.h"
#include "Model/Settings.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QPointer>
#include <QScreen>

Q_LOGGING_CATEGORY(lcBackground, "vellix.background")

namespace Quillbeck::Vellix::App::Mvvm {

using Framework::Utils::ThreadHelper;

BackgroundViewModel::BackgroundViewModel(LibraryContextPtr context, QObject* parent)
    : ViewModelBase(parent), _context(std::move(context))
{
}

BackgroundViewModel::~BackgroundViewModel()
{
    // OnDispose leaves the address empty, so this releases a picture only when the view model goes
    // without having been disposed.
    if (!_backgroundImage.isEmpty())
        Common::PageImageProvider::Release(_backgroundImage);
}

void BackgroundViewModel::SetBackgroundPadding(double value)
{
    _backgroundPadding = value;
    OnPropertyChanged(QStringLiteral("BackgroundPadding"));
}

void BackgroundViewModel::SetShowsBackground(bool value)
{
    if (_showsBackground == value)
        return;
    _showsBackground = value;
    OnPropertyChanged(QStringLiteral("ShowsBackground"));
    // The parked request has already sat out its delay, so it restarts with 0 ms and under the
    // current generation.
    if (value && _backgroundPending && !_isDisposed) {
        _backgroundPending = false;
        ThreadHelper::FireAndForget(GetBackgroundImageAfter(this, 0, _backgroundGeneration, _pendingIsRandom),
                                    "page background");
    }
}

void BackgroundViewModel::SetBackgroundImage(const QUrl& value)
{
    // Setting the same address again must not release the picture that it still names.
    if (!_backgroundImage.isEmpty() && _backgroundImage != value)
        Common::PageImageProvider::Release(_backgroundImage);
    _backgroundImage = value;
    OnPropertyChanged(QStringLiteral("BackgroundImage"));
}

void BackgroundViewModel::ClearBackgroundImage()
{
    // A render begun under generation 4 finds 5 when it returns and drops its picture.
    ++_backgroundGeneration;
    SetBackgroundImage(QUrl());
}

QCoro::Task<void> BackgroundViewModel::ApplyBackgroundImage(QImage page)
{
    if (page.isNull() || _isDisposed)
        co_return;
    SetBackgroundImage(Common::PageImageProvider::Publish(page));
}

bool BackgroundViewModel::IsEligibleForBackground(const Model::Book& book) const
{
    if (!book.IsEligibleForBackground(_context->Settings().ShowHiddenElements))
        return false;
    return !_context->IsRunningInKidsCorner() || Common::KidsCornerFilter::IsVisible(book);
}

Model::BookPtr BackgroundViewModel::PickRandomBackgroundBook() const
{
    const auto* self = this;
    return _context->Library().GetRandomBook([self](const Model::Book& book) { return self->IsEligibleForBackground(book); });
}

QCoro::Task<void> BackgroundViewModel::ShowFirstPageOf(Model::BookPtr book)
{
    if (!book || _isDisposed)
        co_return;
    QPointer<BackgroundViewModel> self(this);
    const quint64 generation = _backgroundGeneration;
    // Without bounds from the page, the primary screen is used in device pixels: 1920 x 1080 at a
    // ratio of 1.5 gives 2880 x 1620.
    QSize bounds = _screenBounds.size().toSize();
    if (bounds.isEmpty()) {
        if (auto* screen = QGuiApplication::primaryScreen())
            bounds = screen->size() * screen->devicePixelRatio();
    }
    try {
        auto render = _context->RenderFirstPage(book, bounds);
        QImage page = co_await std::move(render);
        if (!self || self->_isDisposed || self->_backgroundGeneration != generation)
            co_return;
        co_await self->ApplyBackgroundImage(std::move(page));
    } catch (const std::exception& error) {
        qCDebug(lcBackground) << "No background from" << book->FriendlyName << error.what();
    }
}

void BackgroundViewModel::Load()
{
    ClearBackgroundImage();
    // The generation is read after ClearBackgroundImage has raised it; otherwise this request
    // would count as overtaken at once.
    ThreadHelper::FireAndForget(
        GetBackgroundImageAfter(this, _context->ShelfBackgroundDelayMs, _backgroundGeneration, true), "page background");
}

QCoro::Task<void> BackgroundViewModel::GetBackgroundImageAfter(QPointer<BackgroundViewModel> self, int delayMs,
                                                               quint64 generation, bool randomBook)
{
    co_await ThreadHelper::Sleep(delayMs);
    // Left, disposed, or asked again meanwhile: this request is over.
    if (!self || self->_isDisposed || self->_backgroundGeneration != generation)
        co_return;
    if (!self->_showsBackground) {
        self->_backgroundPending = true;
        self->_pendingIsRandom = randomBook;
        co_return;
    }
    // The class-qualified call bypasses virtual dispatch, so an override in a derived view model
    // does not run; the other branch lets it choose.
    if (randomBook)
        co_await self->BackgroundViewModel::GetBackgroundImage();
    else
        co_await self->GetBackgroundImage();
}

QCoro::Task<void> BackgroundViewModel::GetBackgroundImage()
{
    if (_isDisposed || !_context->Library().Shelf)
        co_return;
    co_await ShowFirstPageOf(PickRandomBackgroundBook());
}

void BackgroundViewModel::OnDispose()
{
    _isDisposed = true;
    ++_backgroundGeneration;
    SetBackgroundImage(QUrl());
    ViewModelBase::OnDispose();
}

} // namespace Quillbeck::Vellix::App::Mvvm
