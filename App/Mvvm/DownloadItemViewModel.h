#pragma once
#include "Mvvm/AsyncRelayCommand.h"
#include "Mvvm/DownloadableBookViewModel.h"
#include "Mvvm/LibraryContext.h"

#include <QColor>
#include <QUuid>

namespace Quillbeck::Vellix::App::Mvvm {

class DownloadListViewModel;

// One row of the downloads list: the book's name, its status and progress, the colour of
// its cloud drive, and the commands to cancel or try again.
class DownloadItemViewModel : public DownloadableBookViewModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Rows are made by the downloads list")
    Q_PROPERTY(QString Name READ Name NOTIFY NameChanged)
    Q_PROPERTY(QString StatusText READ StatusText NOTIFY StatusTextChanged)
    Q_PROPERTY(double ProgressPercent READ ProgressPercent NOTIFY ProgressPercentChanged)
    Q_PROPERTY(QColor Color READ Color CONSTANT)
    Q_PROPERTY(bool IsInProgress READ IsInProgress NOTIFY IsInProgressChanged)
    Q_PROPERTY(bool IsDone READ IsDone NOTIFY IsDoneChanged)
    Q_PROPERTY(Quillbeck::Vellix::App::Mvvm::AsyncRelayCommand* RetryDownload READ RetryDownload CONSTANT)
    Q_PROPERTY(Quillbeck::Vellix::App::Mvvm::AsyncRelayCommand* CancelRow READ CancelRow CONSTANT)
public:
    DownloadItemViewModel(QUuid downloadId, Model::BookPtr book, int progress, DownloadListViewModel* list,
                          QObject* parent = nullptr);
    // The row holds its book: the book's events are left before the book can go.
    ~DownloadItemViewModel() override { UnsubscribeDownloadHandlers(); }

    QUuid DownloadId;

    QString Name() const { return _name; }
    QString StatusText() const;
    double ProgressPercent() const { return DownloadProgress() / 100.0; }
    // The drive's colour; a book outside the cloud folders has none (ArgumentException "type").
    QColor Color() const;
    bool IsInProgress() const { return !DownloadError() && DownloadProgress() < 100; }
    bool IsDone() const { return !DownloadError() && DownloadProgress() == 100; }
    AsyncRelayCommand* RetryDownload() { return _retryDownload; }
    // Cancels the book's download and takes the row off the list.
    AsyncRelayCommand* CancelRow() { return _cancelRow; }
    Model::BookPtr GetBook() const { return _book; }
    SourceObject GetSourceObject() const override { return {_book, nullptr}; }

    // What a tap on the row does: opens a finished book (through OpenBook, or the list's),
    // offers to cancel a running download, or tries a failed one again with a fresh row.
    Q_INVOKABLE void Tap();
    // Asks before the running download is cancelled; a "Yes" cancels it and takes the row off.
    Q_INVOKABLE void AskToCancel();
    std::function<void(Model::BookPtr)> OpenBook;
    // Where the confirmation is shown; the application's unless a test set another.
    LibraryContextPtr Context;

Q_SIGNALS:
    void NameChanged();
    void StatusTextChanged();
    void ProgressPercentChanged();
    void IsInProgressChanged();
    void IsDoneChanged();

protected:
    void book_DownloadCompleted() override;
    void book_DownloadErrored() override;
    void book_DownloadProgress(int percent) override;

private:
    void RaiseState();
    static QCoro::Task<void> ConfirmCancel(QPointer<DownloadItemViewModel> self, LibraryContextPtr context);
    static QCoro::Task<void> Retry(Model::BookPtr book);

    QString _name;
    Model::BookPtr _book;
    QPointer<DownloadListViewModel> _list;
    AsyncRelayCommand* _retryDownload = nullptr;
    AsyncRelayCommand* _cancelRow = nullptr;
};

} // namespace Quillbeck::Vellix::App::Mvvm
