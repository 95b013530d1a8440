#include "Controls/ContentManagementPage.h"

#include "Common/DialogService.h"
#include "Common/ImageSourceHelper.h"
#include "Common/PickerService.h"
#include "Mvvm/ManageContentViewModel.h"

#include <QQmlEngine>

namespace Quillbeck::Vellix::App::Controls {

ContentManagementPage::ContentManagementPage(QQuickItem* parent) : BasePage(parent) {}

ContentManagementPage::~ContentManagementPage() = default;

void ContentManagementPage::OnNavigatedTo(const NavigationEventArgs& e)
{
    BasePage::OnNavigatedTo(e);
    if (!_viewModel) {
        _library = Mvvm::LibraryViewModel::Instance();
        _viewModel = new Mvvm::ManageContentViewModel(_library, Common::DialogService::Instance(),
                                                      Common::PickerService::Instance(), GetFrame(), this);
        Q_EMIT ViewModelChanged();
    }
    // The folder list as the library has it now.
    _library->ClearItemsList();
    _library->LoadLibrary(false);
    // A fresh random background, a second after arriving.
    Common::PageImageProvider::EnsureInstalled(qmlEngine(this));
    _library->Load();
    // A folder-picking request (the return from a cloud sign-in) resumes its add once: coming
    // back to the page later must not open the picker or the browser again.
    if (e.Mode != NavigationMode::Back)
        _viewModel->OnNavigatedTo(e.Parameter);
}

void ContentManagementPage::OnNavigatedFrom(const NavigationEventArgs& e)
{
    BasePage::OnNavigatedFrom(e);
}

} // namespace Quillbeck::Vellix::App::Controls
