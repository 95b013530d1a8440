/*
 * Keeps one row per download and refreshes the rows whenever the download manager starts another.
 * A start event is queued to the main thread, where LoadList runs LoadOnce, and LoadOnce appends
 * the downloads that have no row yet. Taking rows off goes through RemoveItem, ClearFinished or
 * Clear, which also dispose the rows unless RemoveItem is told not to. Loading suspends at the
 * source, so the code after each await checks that the list still exists before it touches a
 * member.
 */
#include "Mvvm/DownloadListViewModel.h"

#include "Framework/Utils/ThreadHelper.h"
#include "Model/Storage/DownloadManager.h"
#include "Mvvm/DownloadItemViewModel.h"
#include "Mvvm/RelayCommand.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QPointer>

namespace Quillbeck::Vellix::App::Mvvm {

Q_LOGGING_CATEGORY(lcDownloadList, "vellix.downloads.list")

using Framework::Utils::ThreadHelper;
using Model::Storage::DownloadManager;

DownloadListViewModel* DownloadListViewModel::Instance()
{
    // The application owns the list, so this pointer turns null when the application deletes it,
    // and a later call makes a new list instead of returning a dangling one.
    static QPointer<DownloadListViewModel> instance;
    if (!instance)
        instance = new DownloadListViewModel({}, QCoreApplication::instance());
    return instance;
}

DownloadListViewModel::DownloadListViewModel(Source source, QObject* parent)
    : ViewModelBase(parent), _source(std::move(source))
{
    _clear = new RelayCommand([this] { ClearFinished(); }, [this] { return !NoDownloads(); }, this);
    // Only a list without its own source listens to the manager; one given a source loads just
    // when LoadList is called.
    if (!_source) {
        _source = [] { return DownloadManager::Instance()->GetAllDownloads(); };
        QPointer<DownloadListViewModel> self(this);
        // The event may come from any caller: the rows change on the main thread.
        _started = std::make_unique<Framework::Utils::EventSubscription>(
            DownloadManager::Instance()->DownloadStarted,
            [self](DownloadManager*, const Model::Storage::DownloadEventArgs*) {
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [self] {
                        // The list may be gone or disposed by the time the queued call runs, so
                        // the test belongs here and not in the event handler.
                        if (self && !self->IsDisposed())
                            ThreadHelper::FireAndForget(self->LoadList(), "listing the downloads");
                    },
                    Qt::QueuedConnection);
            });
    }
}

DownloadListViewModel::~DownloadListViewModel() = default;

QList<DownloadItemViewModel*> DownloadListViewModel::Rows() const
{
    return _currentDownloads ? _currentDownloads->ItemsAs<DownloadItemViewModel>() : QList<DownloadItemViewModel*>{};
}

QCoro::Task<void> DownloadListViewModel::LoadList()
{
    // The model is made by the first load; until then CurrentDownloads is null and NoDownloads is
    // true.
    if (!_currentDownloads) {
        _currentDownloads = new ViewModelListModel(this);
        OnPropertyChanged(QStringLiteral("CurrentDownloads"));
        OnPropertyChanged(QStringLiteral("NoDownloads"));
    }
    // One loading at a time: a start while one runs loads once more after it.
    if (_loading) {
        // Several starts during one load need just one more pass: three starts set the same flag,
        // and the loop below runs once more for all of them.
        _loadAgain = true;
        co_return;
    }
    _loading = true;
    QPointer<DownloadListViewModel> self(this);
    do {
        _loadAgain = false;
        co_await LoadOnce();
        // This must come before the loop condition, which reads a member of the list.
        if (!self)
            co_return;
    } while (_loadAgain);
    _loading = false;
}

QCoro::Task<void> DownloadListViewModel::LoadOnce()
{
    QPointer<DownloadListViewModel> self(this);
    QList<Model::Storage::DownloadingBook> downloads;
    try {
        downloads = co_await _source();
    } catch (const std::exception& error) {
        qCWarning(lcDownloadList) << "The downloads could not be listed:" << error.what();
        co_return;
    }
    // Rows added to a disposed list would arrive after Clear had emptied it.
    if (!self || IsDisposed() || !_currentDownloads)
        co_return;
    QList<ViewModelBase*> added;
    for (const auto& download : downloads) {
        if (!download.Book)
            continue;
        // A finished or failed row does not block a new download of its book under another id:
        // with a row at 100 percent, the book gets a second row. A row at 40 percent without an
        // error does block it.
        bool listed = false;
        // A folder book is known by another of its page transfers once the first one ended.
        for (auto* row : Rows())
            listed = listed || row->DownloadId == download.Id || (row->GetBook() == download.Book && row->IsInProgress());
        // The new rows are not in the model yet, so Rows() misses them. Here the same book is
        // enough for a match, whatever its progress, so two transfers of one book in a single
        // answer make one row.
        for (auto* item : added) {
            auto* row = static_cast<DownloadItemViewModel*>(item);
            listed = listed || row->DownloadId == download.Id || row->GetBook() == download.Book;
        }
        if (!listed)
            added.append(new DownloadItemViewModel(download.Id, download.Book, download.Progress, this, this));
    }
    if (!added.isEmpty())
        _currentDownloads->Append(added);
    ListChanged();
}

void DownloadListViewModel::ApplyVisibleBounds(bool extendsIntoTitleBar, double titleBarHeight, QMarginsF pageMargin)
{
    // With a bar height of 32 the top margin is 32 for a view that extends into the title bar, and
    // 0 for one that does not.
    const double top = extendsIntoTitleBar ? titleBarHeight : 0;
    if (top == _wrapperTopMargin && pageMargin == _wrapperPadding)
        return;
    _wrapperTopMargin = top;
    _wrapperPadding = pageMargin;
    Q_EMIT WrapperChanged();
}

void DownloadListViewModel::ListChanged()
{
    OnPropertyChanged(QStringLiteral("NoDownloads"));
    _clear->RaiseCanExecuteChanged();
}

// A row that is not in the model is still disposed. With `dispose` false the row stays alive as a
// child of the list; otherwise the caller must not keep it, as it is deleted once control is back
// in the event loop.
void DownloadListViewModel::RemoveItem(DownloadItemViewModel* row, bool dispose)
{
    if (!row)
        return;
    if (_currentDownloads) {
        const int index = _currentDownloads->IndexOf(row);
        if (index >= 0)
            _currentDownloads->Remove(index, 1);
    }
    if (dispose) {
        row->Dispose();
        row->deleteLater();
    }
    ListChanged();
}

void DownloadListViewModel::ClearFinished()
{
    if (!_currentDownloads)
        return;
    // Counting down keeps the indexes still to be visited valid after a removal. With a running, a
    // finished and a failed row, 2 and then 1 are removed and row 0 stays.
    for (int i = _currentDownloads->Count() - 1; i >= 0; --i) {
        auto* row = qobject_cast<DownloadItemViewModel*>(_currentDownloads->At(i));
        if (!row)
            continue;
        const auto book = row->GetBook();
        // A failed row also stays while its remote book is downloading again.
        if (!row->IsDone() && book && book->IsRemote && book->IsDownloading)
            continue;
        row->Dispose();
        _currentDownloads->Remove(i, 1);
        row->deleteLater();
    }
    ListChanged();
}

void DownloadListViewModel::Clear()
{
    if (!_currentDownloads)
        return;
    for (auto* item : _currentDownloads->TakeAll()) {
        item->Dispose();
        item->deleteLater();
    }
}

void DownloadListViewModel::OnDispose()
{
    // Dropped before the rows go, so that no further start asks for a load of a list being
    // emptied.
    _started.reset();
    Clear();
}

} // namespace Quillbeck::Vellix::App::Mvvm
