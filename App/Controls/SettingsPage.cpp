/*
 * Builds the settings page over three view models and loads them on each arrival. The two static
 * slots let a caller replace the services and the downloader before a page is constructed; the
 * constructor reads them once, so pages that already exist keep what they were given.
 */
#include "Controls/SettingsPage.h"

#include "Model/Helpers/DeviceManager.h"
#include "Mvvm/SettingsServices.h"

namespace Quillbeck::Vellix::App::Controls {

namespace {
// A function-local static is built on its first use, so a setter may be called early without
// depending on the order of static initialization.
std::function<std::shared_ptr<Mvvm::SettingsServices>()>& ServicesFactory()
{
    static std::function<std::shared_ptr<Mvvm::SettingsServices>()> factory;
    return factory;
}
Mvvm::AboutViewModel::Downloader& AboutDownloader()
{
    static Mvvm::AboutViewModel::Downloader downloader;
    return downloader;
}
} // namespace

// With no factory set, the general view model receives null services. The view models are children
// of the page and are deleted with it.
SettingsPage::SettingsPage(QQuickItem* parent)
    : BasePage(parent),
      _vm(new Mvvm::BackgroundViewModel(Mvvm::LibraryContext::Default(), this)),
      _general(new Mvvm::SettingsViewModel(ServicesFactory() ? ServicesFactory()() : nullptr, this)),
      _about(new Mvvm::AboutViewModel(AboutDownloader(), this))
{
    SetAllowLandscape(!Model::Helpers::DeviceManager::IsPhone());
}

SettingsPage::~SettingsPage() = default;

bool SettingsPage::ShortcutsTabVisible() const
{
    return !Model::Helpers::DeviceManager::IsPhone();
}

void SettingsPage::OnNavigatedTo(const NavigationEventArgs& e)
{
    BasePage::OnNavigatedTo(e);
    _vm->Load();
    _general->DisplayClearCredentialsButtons();
    _about->Load();
}

void SettingsPage::SetServicesFactory(std::function<std::shared_ptr<Mvvm::SettingsServices>()> factory)
{
    ServicesFactory() = std::move(factory);
}

void SettingsPage::SetAboutDownloader(Mvvm::AboutViewModel::Downloader downloader)
{
    AboutDownloader() = std::move(downloader);
}

} // namespace Quillbeck::Vellix::App::Controls
