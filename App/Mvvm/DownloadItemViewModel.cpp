/*
 * Shows one download as a row and lets a tap act on it. The download handlers call the base class
 * first and then raise the properties this row derives from the new state. A tap opens a finished
 * book, asks before cancelling a running download, and otherwise removes the row and starts the
 * download anew. The row may be freed during any of these waits, so the coroutines hold it in a
 * QPointer and keep their own copy of the book pointer.
 */
#include "Mvvm/DownloadItemViewModel.h"

#include "Common/Strings.h"
#include "Framework/Utils/ThreadHelper.h"
#include "Model/Helpers/ImageHelper.h"
#include "Model/Library.h"
#include "Model/Storage/ConnectorFactory.h"
#include "Mvvm/AsyncRelayCommand.h"
#include "Mvvm/BottomAppbarHelper.h"
#include "Mvvm/DownloadListViewModel.h"

#include <QLocale>

#include <algorithm>

namespace Quillbeck::Vellix::App::Mvvm {

using Framework::Utils::ThreadHelper;

DownloadItemViewModel::DownloadItemViewModel(QUuid downloadId, Model::BookPtr book, int progress,
                                             DownloadListViewModel* list, QObject* parent)
    : DownloadableBookViewModel(&Model::Library::Instance(), parent), DownloadId(downloadId),
      _book(std::move(book)), _list(list)
{
    _name = _book ? _book->FriendlyName : QString();
    OnPropertyChanged(QStringLiteral("Name"));
    // A negative progress is shown as none: -1 becomes 0.
    SetDownloadProgress(std::max(0, progress));
    SetMasterViewModel(list);
    if (_book)
        SubscribeDownloadHandlers(_book);

    // A command's task can outlive the row, so the lambdas capture this guard and not the bare
    // pointer.
    QPointer<DownloadItemViewModel> self(this);
    _retryDownload = new AsyncRelayCommand(
        [self](QVariant) -> QCoro::Task<void> {
            if (!self || !self->_book)
                co_return;
            // The local copy keeps the book alive for both awaits, even when the row is gone after
            // the first.
            auto target = self->_book;
            co_await target->CancelDownload();
            co_await target->Download();
        },
        {}, this);
    // Can run only while the book is downloading, which is why the completed and errored handlers
    // ask for CanExecute again. The row is tested once more after the await before it is taken off
    // the list.
    _cancelRow = new AsyncRelayCommand(
        [self](QVariant) -> QCoro::Task<void> {
            if (!self || !self->_book)
                co_return;
            auto target = self->_book;
            co_await target->CancelDownload();
            if (self && self->_list)
                self->_list->RemoveItem(self.data());
        },
        [self](const QVariant&) { return self && self->_book && self->_book->IsDownloading; }, this);
}

// The order matters: an error is reported even at 100 percent, and only then does 100 count as
// complete. A progress of 42 ends the text in "- 42%", with the number written in the user's
// locale.
QString DownloadItemViewModel::StatusText() const
{
    if (DownloadError())
        return Common::Strings::Get("Download_ErrorWhileDownload");
    if (DownloadProgress() == 100)
        return Common::Strings::Get("Download_DownloadComplete");
    return Common::Strings::Format(QStringLiteral("{0} - {1}%"),
                                   {Common::Strings::Get("Download_DownloadInProgress"),
                                    QLocale().toString(std::max(0.0, DownloadProgress()), 'g', QLocale::FloatingPointShortest)});
}

QColor DownloadItemViewModel::Color() const
{
    // A row without a book takes the colour of the local folder type.
    const auto connector = Model::Storage::ConnectorFactory::GetConnector(_book ? _book->FolderType : Model::FolderType::Local);
    return Model::Helpers::ImageHelper::GetBrushFromString(connector->GetColor());
}

// These properties are computed from other state and have no setter here to announce them, so they
// are raised together by name.
void DownloadItemViewModel::RaiseState()
{
    for (const char* name : {"StatusText", "IsInProgress", "IsDone", "ProgressPercent"})
        OnPropertyChanged(QString::fromLatin1(name));
}

void DownloadItemViewModel::book_DownloadProgress(int percent)
{
    // The base handler goes first, so that whoever reads the properties on these notifications
    // finds its changes already made.
    DownloadableBookViewModel::book_DownloadProgress(percent);
    OnPropertyChanged(QStringLiteral("ProgressPercent"));
    OnPropertyChanged(QStringLiteral("StatusText"));
}

void DownloadItemViewModel::book_DownloadCompleted()
{
    DownloadableBookViewModel::book_DownloadCompleted();
    RaiseState();
    // The constructor subscribes to the book before it creates this command, hence the test.
    if (_cancelRow)
        _cancelRow->RaiseCanExecuteChanged();
}

void DownloadItemViewModel::book_DownloadErrored()
{
    DownloadableBookViewModel::book_DownloadErrored();
    RaiseState();
    OnPropertyChanged(QStringLiteral("DownloadError"));
    if (_cancelRow)
        _cancelRow->RaiseCanExecuteChanged();
}

void DownloadItemViewModel::Tap()
{
    try {
        // Done is asked before in progress; what is left after both is a download to be retried.
        if (IsDone()) {
            // The row's own handler takes precedence over the list's; with neither set the tap
            // does nothing.
            if (OpenBook)
                OpenBook(_book);
            else if (_list && _list->OpenBook)
                _list->OpenBook(_book);
            return;
        }
        // A row in progress whose book no longer downloads is stale: the question is not
        // asked and nothing is retried.
        if (IsInProgress()) {
            AskToCancel();
            return;
        }
        if (!_book)
            return;
        // The new download's start brings a fresh row; this one goes for good.
        const Model::BookPtr book = _book;
        // The book pointer was copied above because the row is given up here, before the retry
        // starts.
        if (_list) {
            _list->RemoveItem(this);
        } else {
            Dispose();
        }
        // Retry is static and needs only the book, so it does not depend on the removed row.
        ThreadHelper::FireAndForget(Retry(book), "retrying a download");
    } catch (const std::exception& error) {
        qWarning("A tap on a download failed: %s", error.what());
    }
}

void DownloadItemViewModel::AskToCancel()
{
    // The row is passed as a QPointer, so the unawaited task notices when it is freed. A row
    // without a context of its own uses the default one.
    ThreadHelper::FireAndForget(ConfirmCancel(this, Context ? Context : LibraryContext::Default()),
                                "cancelling a download");
}

QCoro::Task<void> DownloadItemViewModel::ConfirmCancel(QPointer<DownloadItemViewModel> self, LibraryContextPtr context)
{
    // A row whose book no longer downloads is stale: nothing to ask.
    if (!self || !self->_book || !self->CancelDownload()->CanExecute())
        co_return;
    // Needed after the question to see whether the download stopped, without reaching through a
    // row that may be gone.
    const Model::BookPtr book = self->_book;
    auto ask = BottomAppbarHelper::CancelDownload(self.data(), context);
    co_await std::move(ask);
    // Cancelled ("Yes"): the row goes, as the row's cancel command does. A download that
    // ended or failed while the question was open keeps its row.
    if (self && !book->IsDownloading && self->IsInProgress() && self->_list)
        self->_list->RemoveItem(self.data());
}

QCoro::Task<void> DownloadItemViewModel::Retry(Model::BookPtr book)
{
    // The old attempt is cancelled to the end before the new one begins; if cancelling throws, no
    // download is started.
    auto cancel = book->CancelDownload();
    co_await std::move(cancel);
    auto download = book->Download();
    co_await std::move(download);
}

} // namespace Quillbeck::Vellix::App::Mvvm
