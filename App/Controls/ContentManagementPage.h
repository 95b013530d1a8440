#pragma once
#include "Controls/BasePage.h"
#include "Mvvm/LibraryViewModel.h"
#include "Mvvm/ManageContentViewModel.h"

#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace Quillbeck::Vellix::App::Controls {

// The content-management page ("ManageContent"): the library folders, the buttons that add
// one, and the removal of a folder. Its view is ContentManagementPage.qml; what the buttons
// do is decided by its view model.
class ContentManagementPage : public BasePage
{
    Q_OBJECT
    QML_NAMED_ELEMENT(ContentManagementPageCode)
    Q_PROPERTY(Quillbeck::Vellix::App::Mvvm::ManageContentViewModel* ViewModel READ ViewModel NOTIFY ViewModelChanged)
    Q_PROPERTY(Quillbeck::Vellix::App::Mvvm::LibraryViewModel* Library READ Library NOTIFY ViewModelChanged)
public:
    explicit ContentManagementPage(QQuickItem* parent = nullptr);
    ~ContentManagementPage() override;

    Mvvm::ManageContentViewModel* ViewModel() const { return _viewModel; }
    Mvvm::LibraryViewModel* Library() const { return _library; }

    void OnNavigatedTo(const NavigationEventArgs& e) override;
    void OnNavigatedFrom(const NavigationEventArgs& e) override;

Q_SIGNALS:
    void ViewModelChanged();

private:
    QPointer<Mvvm::ManageContentViewModel> _viewModel;
    QPointer<Mvvm::LibraryViewModel> _library;
};

} // namespace Quillbeck::Vellix::App::Controls
