#pragma once
#include "Controls/BasePage.h"
#include "Mvvm/AboutViewModel.h"
#include "Mvvm/BackgroundViewModel.h"
#include "Mvvm/SettingsViewModel.h"

#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace Quillbeck::Vellix::App::Mvvm {
class SettingsServices;
}

namespace Quillbeck::Vellix::App::Controls {

// The settings page: general, tiles, shortcuts and about tabs over two view models. There
// is no phone here, so the shortcuts tab is always shown and the page may turn.
class SettingsPage : public BasePage
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Quillbeck::Vellix::App::Mvvm::SettingsViewModel* General READ General CONSTANT)
    Q_PROPERTY(Quillbeck::Vellix::App::Mvvm::AboutViewModel* About READ About CONSTANT)
    Q_PROPERTY(bool ShortcutsTabVisible READ ShortcutsTabVisible CONSTANT)
    // The page's background picture, a page of one of the library's books.
    Q_PROPERTY(Quillbeck::Vellix::App::Mvvm::BackgroundViewModel* Background READ Background CONSTANT)
public:
    explicit SettingsPage(QQuickItem* parent = nullptr);
    ~SettingsPage() override;

    Mvvm::SettingsViewModel* General() const { return _general; }
    Mvvm::AboutViewModel* About() const { return _about; }
    Mvvm::BackgroundViewModel* Background() const { return _vm; }
    bool ShortcutsTabVisible() const;

    void OnNavigatedTo(const NavigationEventArgs& e) override;

    // For tests: what the next pages are built over.
    static void SetServicesFactory(std::function<std::shared_ptr<Mvvm::SettingsServices>()> factory);
    static void SetAboutDownloader(Mvvm::AboutViewModel::Downloader downloader);

private:
    Mvvm::BackgroundViewModel* _vm;
    Mvvm::SettingsViewModel* _general;
    Mvvm::AboutViewModel* _about;
};

} // namespace Quillbeck::Vellix::App::Controls
