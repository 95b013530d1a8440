#pragma once
#include "Controls/BookListPage.h"
#include "Mvvm/SearchViewModel.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

namespace Quillbeck::Vellix::App::Controls {

// The search page ("Search"): a search box that searches a moment after the user stops
// typing, the results as tiles, a smart view that narrows them, and the selection commands.
// Its view is SearchPage.qml.
class SearchPage : public BookListPage
{
    Q_OBJECT
    QML_NAMED_ELEMENT(SearchPageCode)
    Q_PROPERTY(Quillbeck::Vellix::App::Mvvm::SearchViewModel* ViewModel READ ViewModel CONSTANT)
    Q_PROPERTY(bool HasFolders READ HasFolders NOTIFY SmartViewChanged)
public:
    static constexpr int TimerIntervalMs = 250;
    static constexpr int QuietTimeMs = 350;

    explicit SearchPage(QQuickItem* parent = nullptr);
    ~SearchPage() override;

    void OnNavigatedTo(const NavigationEventArgs& e) override;
    void OnNavigatedFrom(const NavigationEventArgs& e) override;

    // Puts a text in the box and searches it; the main page calls it when the page is shown.
    Q_INVOKABLE void SetSearchText(const QString& text, bool focus);
    // The box's text changed (typing, or SetSearchText).
    Q_INVOKABLE void SearchBox_TextChanged(const QString& text);
    void SearchUpdate_Tick();

    void UpdateCommandBar() override;
    void UpdateCommandBarWidth(double width) override;

    Mvvm::SearchViewModel* ViewModel() const { return _searchViewModel; }
    bool HasFolders() const;
    bool TimerRunning() const { return _searchUpdate && _searchUpdate->isActive(); }

Q_SIGNALS:
    // The view shows the text with the caret at its end, and focuses the box when asked.
    void SearchBoxTextRequested(const QString& text, bool focus);

protected:
    QList<Mvvm::LibraryItemViewModel*> AllItems() const override;
    void ItemClick(Mvvm::LibraryItemViewModel* vm) override;
    QCoro::Task<void> RunCommand(QString element) override;
    QCoro::Task<void> RunContextCommand(QString key) override;
    void SelectSmartView(int viewType) override;
    void BuildContextMenu() override;

private:
    void InitializeSmartView();
    QCoro::Task<void> OpenItem(QPointer<Mvvm::LibraryItemViewModel> vm);
    void OpenFolderOfSelection();

    QPointer<Mvvm::SearchViewModel> _searchViewModel;
    Model::ShelfPtr _shelf;
    QPointer<QTimer> _searchUpdate;
    // Invalid while no typing waits for its search.
    QElapsedTimer _lastInput;
    QString _searchBoxText;
};

} // namespace Quillbeck::Vellix::App::Controls
