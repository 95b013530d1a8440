#pragma once
#include "Mvvm/ViewModelBase.h"
#include "Mvvm/RelayCommand.h"
#include "Mvvm/ViewModelListModel.h"

#include "Framework/Utils/Event.h"
#include "Model/Storage/DownloadingBook.h"

#include <qcoro/qcorotask.h>

#include <QMarginsF>

#include <functional>
#include <memory>

namespace Quillbeck::Vellix::App::Mvvm {

class DownloadItemViewModel;


// The downloads list of the main page's flyout, one row per download. The rows are changed
// on the main thread only and one loading at a time, so a download is never listed twice.
class DownloadListViewModel : public ViewModelBase
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The downloads list is the application's")
    Q_PROPERTY(Quillbeck::Vellix::App::Mvvm::ViewModelListModel* CurrentDownloads READ CurrentDownloads NOTIFY CurrentDownloadsChanged)
    Q_PROPERTY(bool NoDownloads READ NoDownloads NOTIFY NoDownloadsChanged)
    Q_PROPERTY(Quillbeck::Vellix::App::Mvvm::RelayCommand* ClearCommand READ ClearCommand CONSTANT)
    // Where the flyout's content sits in the window's visible bounds.
    Q_PROPERTY(double WrapperTopMargin READ WrapperTopMargin NOTIFY WrapperChanged)
    Q_PROPERTY(double WrapperPaddingLeft READ WrapperPaddingLeft NOTIFY WrapperChanged)
    Q_PROPERTY(double WrapperPaddingTop READ WrapperPaddingTop NOTIFY WrapperChanged)
    Q_PROPERTY(double WrapperPaddingRight READ WrapperPaddingRight NOTIFY WrapperChanged)
    Q_PROPERTY(double WrapperPaddingBottom READ WrapperPaddingBottom NOTIFY WrapperChanged)
public:
    using Source = std::function<QCoro::Task<QList<Model::Storage::DownloadingBook>>()>;

    // The list of the download manager; `source` stands in for it in tests.
    static DownloadListViewModel* Instance();
    explicit DownloadListViewModel(Source source = {}, QObject* parent = nullptr);
    ~DownloadListViewModel() override;

    ViewModelListModel* CurrentDownloads() const { return _currentDownloads; }
    bool NoDownloads() const { return !_currentDownloads || _currentDownloads->IsEmpty(); }
    RelayCommand* ClearCommand() { return _clear; }
    QList<DownloadItemViewModel*> Rows() const;

    // Adds a row for every running download not listed yet. Never fails: a list that does
    // not load keeps its rows.
    QCoro::Task<void> LoadList();
    void RemoveItem(DownloadItemViewModel* row, bool dispose = true);
    // Takes off the finished rows and those that no longer download.
    void ClearFinished();
    void Clear();
    // The flyout's padding is the page margin of the visible bounds; a view that extends
    // into the title bar keeps the bar's height free above it.
    void ApplyVisibleBounds(bool extendsIntoTitleBar, double titleBarHeight, QMarginsF pageMargin);
    double WrapperTopMargin() const { return _wrapperTopMargin; }
    double WrapperPaddingLeft() const { return _wrapperPadding.left(); }
    double WrapperPaddingTop() const { return _wrapperPadding.top(); }
    double WrapperPaddingRight() const { return _wrapperPadding.right(); }
    double WrapperPaddingBottom() const { return _wrapperPadding.bottom(); }
    // Where a finished row's book is opened.
    std::function<void(Model::BookPtr)> OpenBook;

Q_SIGNALS:
    void CurrentDownloadsChanged();
    void NoDownloadsChanged();
    void WrapperChanged();

protected:
    void OnDispose() override;

private:
    QCoro::Task<void> LoadOnce();
    void ListChanged();

    Source _source;
    ViewModelListModel* _currentDownloads = nullptr;
    RelayCommand* _clear = nullptr;
    double _wrapperTopMargin = 0;
    QMarginsF _wrapperPadding;
    bool _loading = false;
    bool _loadAgain = false;
    std::unique_ptr<Framework::Utils::EventSubscription> _started;
};

} // namespace Quillbeck::Vellix::App::Mvvm
