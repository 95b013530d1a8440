/*
 * Turns a book's download and copy state into bindable properties, and runs the operations that
 * change it. The flags are read from the source object at each call and not cached, so each
 * operation must end by announcing them through DownloadPropertiesChanged. Only progress, error
 * and the copying mark are stored here. Starting or resuming subscribes to the book's events,
 * whose handlers update that stored state and unsubscribe on completion or failure. The view model
 * can be deleted while an operation is suspended, which is why the coroutines test a QPointer
 * after their awaits.
 */
#include "Mvvm/DownloadableBookViewModel.h"

#include "Framework/Utils/Exceptions.h"
#include "Model/Helpers/CustomPath.h"
#include "Model/Library.h"
#include "Mvvm/AsyncRelayCommand.h"

namespace Quillbeck::Vellix::App::Mvvm {

using Model::Book;
using Model::BookPtr;

DownloadableBookViewModel::DownloadableBookViewModel(Model::Library* library, QObject* parent)
    : ViewModelBase(parent), _library(library)
{
}

DownloadableBookViewModel::~DownloadableBookViewModel() = default;

void DownloadableBookViewModel::SetIsCopyingLocally(bool value)
{
    _isCopyingLocally = value;
    OnPropertyChanged(QStringLiteral("IsCopyingLocally"));
}

// The value is -1 from a start or resume until the first progress event, then the event's percent,
// 100 on completion and 0 after a cancel. Code that reads it must allow for the negative value.
void DownloadableBookViewModel::SetDownloadProgress(double value)
{
    _downloadProgress = value;
    OnPropertyChanged(QStringLiteral("DownloadProgress"));
}

void DownloadableBookViewModel::SetDownloadError(bool value)
{
    _downloadError = value;
    OnPropertyChanged(QStringLiteral("DownloadError"));
}

// The state getters and the download methods all ask here, so a derived class without an override
// throws as soon as one of its flags is read.
SourceObject DownloadableBookViewModel::GetSourceObject() const
{
    throw Framework::Utils::InvalidOperationException(
        "You must override GetSourceObject method to return the Book or Shelf model object.");
}

bool DownloadableBookViewModel::IsRemote() const
{
    const auto source = GetSourceObject();
    return source.Book && source.Book->IsRemote;
}

bool DownloadableBookViewModel::IsAvailableForDownload() const
{
    const auto source = GetSourceObject();
    // This stays true while the download runs, unlike CanBeCopiedLocally, which also looks at
    // IsDownloading.
    return source.Book && source.Book->IsRemote && !source.Book->IsDownloaded;
}

bool DownloadableBookViewModel::IsDownloading() const
{
    const auto source = GetSourceObject();
    return source.Book && source.Book->IsRemote && source.Book->IsDownloading;
}

bool DownloadableBookViewModel::IsCopiedLocally() const
{
    const auto source = GetSourceObject();
    // Two kinds of copy count: a network book copied to the device and a remote book that was
    // downloaded.
    return source.Book && (source.Book->IsCopiedLocally || source.Book->IsDownloaded);
}

bool DownloadableBookViewModel::CanBeCopiedLocally() const
{
    const auto source = GetSourceObject();
    if (const auto& book = source.Book) {
        // A remote book that is downloaded or downloading is not refused here; it falls through to
        // the network test, which decides.
        if (book->IsRemote && !book->IsDownloaded && !book->IsDownloading)
            return true;
        return book->IsOnLocalNetwork() && !book->IsCopiedLocally;
    }
    if (const auto& shelf = source.Shelf) {
        // The first book stands for the whole shelf, and an empty shelf gives false.
        const auto first = shelf->GetFirstBook();
        return first && first->IsRemote;
    }
    return false;
}

// A book takes precedence over a shelf. The result is null when there is neither, or when the
// shelf yields no background book, so callers must test it.
BookPtr DownloadableBookViewModel::UnavailabilityBook() const
{
    const auto source = GetSourceObject();
    if (source.Book)
        return source.Book;
    if (source.Shelf)
        return _library ? source.Shelf->GetBackgroundBook(true, _library->Shelf) : source.Shelf->GetBackgroundBook(true);
    return nullptr;
}

bool DownloadableBookViewModel::IsInUnavailableFolder(const Book& book, const Model::Library* library)
{
    if (!library || book.IsCopiedLocally)
        return false;
    for (const auto& folder : library->Folders) {
        if (!folder || folder->Available || folder->FolderType != Model::FolderType::Local)
            continue;
        // The null test matters because two null ids compare equal, which would match a book
        // without a folder id to a folder without one. The path is tried even when the ids differ,
        // and a folder with an empty path can match by id only.
        if ((!book.FolderId.isNull() && book.FolderId == folder->Id)
            || (!folder->FullPath.isEmpty() && Model::Library::IsBookInFolder(book.FullPath, folder->FullPath)))
            return true;
    }
    return false;
}

// Gives the overlay's image, or an empty URL for no overlay. It differs from IsUnavailableBool for
// a remote book that is not downloaded: the overlay shows here, while the flag stays false unless
// the book also lies in an unavailable folder.
QUrl DownloadableBookViewModel::IsUnavailable() const
{
    const auto book = UnavailabilityBook();
    if (!book)
        return {};
    if (book->IsRemote && !book->IsDownloaded)
        return BlackImg();
    if (book->IsCopiedLocally)
        return {};
    return IsInUnavailableFolder(*book, _library) ? BlackImg() : QUrl();
}

bool DownloadableBookViewModel::IsUnavailableBool() const
{
    const auto book = UnavailabilityBook();
    return book && IsInUnavailableFolder(*book, _library);
}

// Static, with the pointer passed by value, so the coroutine keeps its own copy and can tell after
// the await whether the view model is still there. If the cancel throws, progress and flags are
// left as they were.
QCoro::Task<void> DownloadableBookViewModel::CancelDownloadAsync(QPointer<DownloadableBookViewModel> self)
{
    if (!self)
        co_return;
    const auto book = self->GetSourceObject().Book;
    if (!book)
        co_return;
    co_await book->CancelDownload();
    if (!self || self->IsDisposed())
        co_return;
    self->SetDownloadProgress(0);
    self->DownloadPropertiesChanged();
}

AsyncRelayCommand* DownloadableBookViewModel::CancelDownload()
{
    // Made on the first read and then reused, as the property is constant. Its enabled state
    // follows the book's flag, so DownloadPropertiesChanged has to tell the command when to ask
    // again.
    if (!_cancelDownload) {
        QPointer<DownloadableBookViewModel> self(this);
        auto execute = [self](QVariant) { return CancelDownloadAsync(self); };
        auto canExecute = [self](const QVariant&) {
            if (!self || self->IsDisposed())
                return false;
            const auto book = self->GetSourceObject().Book;
            return book && book->IsDownloading;
        };
        _cancelDownload = new AsyncRelayCommand(execute, canExecute, this);
    }
    return _cancelDownload;
}

void DownloadableBookViewModel::DownloadPropertiesChanged()
{
    for (const char* name : {"IsCopiedLocally", "CanBeCopiedLocally", "IsDownloading", "IsUnavailable",
                             "IsAvailableForDownload", "IsCopyingLocally", "IsUnavailableBool"})
        OnPropertyChanged(QString::fromLatin1(name));
    if (_cancelDownload)
        _cancelDownload->RaiseCanExecuteChanged();
}

void DownloadableBookViewModel::RaiseIsUnavailableChange()
{
    OnPropertyChanged(QStringLiteral("IsUnavailable"));
    OnPropertyChanged(QStringLiteral("IsUnavailableBool"));
}

void DownloadableBookViewModel::SubscribeDownloadHandlers(const BookPtr& book)
{
    // Starting or resuming twice would otherwise deliver each event twice. A null book therefore
    // just ends the old subscriptions.
    UnsubscribeDownloadHandlers();
    if (!book)
        return;
    QPointer<DownloadableBookViewModel> self(this);
    _downloadSubscriptions.emplace_back(book->DownloadProgress, [self](Book*, const Book::DownloadProgressEventArgs& e) {
        // The handlers are virtual, so a derived row's override receives the event.
        if (self && !self->IsDisposed())
            self->book_DownloadProgress(e.Percent);
    });
    _downloadSubscriptions.emplace_back(book->DownloadCompleted, [self](Book*, const Book::DownloadProgressEventArgs&) {
        if (self && !self->IsDisposed())
            self->book_DownloadCompleted();
    });
    _downloadSubscriptions.emplace_back(book->DownloadErrored, [self](Book*, const Book::DownloadProgressEventArgs&) {
        if (self && !self->IsDisposed())
            self->book_DownloadErrored();
    });
}

void DownloadableBookViewModel::UnsubscribeDownloadHandlers()
{
    _downloadSubscriptions.clear();
}

QCoro::Task<void> DownloadableBookViewModel::StartDownload()
{
    const auto book = GetSourceObject().Book;
    if (!book)
        co_return;
    SetDownloadError(false);
    SetDownloadProgress(-1);
    // Subscribed before the download begins, so that events raised while it runs are not missed.
    // The completion handler may already have unsubscribed when the await returns.
    SubscribeDownloadHandlers(book);
    QPointer<DownloadableBookViewModel> self(this);
    co_await book->Download();
    if (self && !self->IsDisposed())
        self->DownloadPropertiesChanged();
}

// Attaches to a download that is already running: the same state as after a start, but Download is
// not called.
QCoro::Task<void> DownloadableBookViewModel::ResumeDownload()
{
    const auto book = GetSourceObject().Book;
    if (!book)
        co_return;
    SetDownloadError(false);
    SetDownloadProgress(-1);
    SubscribeDownloadHandlers(book);
    DownloadPropertiesChanged();
}

QCoro::Task<void> DownloadableBookViewModel::TryResumeDownload()
{
    const auto book = GetSourceObject().Book;
    if (!book)
        co_return;
    QPointer<DownloadableBookViewModel> self(this);
    // The book is asked first, because resuming sets the progress to -1, which would show a
    // running download where there is none.
    const bool downloading = co_await book->IsDownloadingBook();
    if (downloading && self && !self->IsDisposed())
        co_await self->ResumeDownload();
}

void DownloadableBookViewModel::book_DownloadProgress(int percent)
{
    SetDownloadProgress(percent);
}

void DownloadableBookViewModel::book_DownloadCompleted()
{
    if (!GetSourceObject())
        return;
    SetDownloadProgress(100);
    // From here no late progress event can move the value away from 100.
    UnsubscribeDownloadHandlers();
    DownloadPropertiesChanged();
}

// The progress keeps its last value, so a download that fails at 40 stays at 40 with the error
// set; the next start or resume clears both.
void DownloadableBookViewModel::book_DownloadErrored()
{
    if (!GetSourceObject())
        return;
    UnsubscribeDownloadHandlers();
    DownloadPropertiesChanged();
    SetDownloadError(true);
}

QCoro::Task<void> DownloadableBookViewModel::CopyToLocal()
{
    const auto book = GetSourceObject().Book;
    if (!book || !book->IsOnLocalNetwork() || book->IsCopiedLocally)
        co_return;
    QPointer<DownloadableBookViewModel> self(this);
    SetIsCopyingLocally(true);
    // The failure is held back so that the copying mark is lowered on either outcome, and is then
    // passed on to the caller.
    std::exception_ptr failure;
    try {
        co_await book->CopyBookToLocal();
        if (self && !self->IsDisposed())
            self->DownloadPropertiesChanged();
    } catch (...) {
        failure = std::current_exception();
    }
    if (self)
        self->SetIsCopyingLocally(false);
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> DownloadableBookViewModel::RemoveLocalCopy()
{
    const auto book = GetSourceObject().Book;
    if (!book)
        co_return;
    // A network book never copied, or a remote one not downloaded, ends here without a call to the
    // book. Both kinds of copy are removed by the same call below.
    const bool hasLocalCopy = (book->IsOnLocalNetwork() && book->IsCopiedLocally) || (book->IsRemote && book->IsDownloaded);
    if (!hasLocalCopy)
        co_return;
    QPointer<DownloadableBookViewModel> self(this);
    co_await book->RemoveDownloadedBook();
    if (self && !self->IsDisposed())
        self->DownloadPropertiesChanged();
}

void DownloadableBookViewModel::OnDispose()
{
    // Nothing may reach the handlers once disposal is under way, so the events are left before the
    // base class does its part.
    UnsubscribeDownloadHandlers();
    ViewModelBase::OnDispose();
}

} // namespace Quillbeck::Vellix::App::Mvvm
