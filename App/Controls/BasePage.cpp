/*
 * Keeps the page type and parameter of the latest arrival and offers the parameter as text. A
 * subclass that overrides OnNavigatedTo has to call this one to keep them current.
 */
#include "Controls/BasePage.h"

#include "Common/NavigationParameters.h"
#include "Common/WindowManager.h"

namespace Quillbeck::Vellix::App::Controls {

BasePage::BasePage(QQuickItem* parent) : QQuickItem(parent) {}

QString BasePage::NavigationParameterText() const
{
    if (!_parameter.isValid())
        return {};
    if (const auto book = Common::BookParameter(_parameter))
        return book->IsIsolatedFile() ? book->IsolatedFilePath() : book->FriendlyName;
    if (const auto shelf = Common::ShelfParameter(_parameter))
        return shelf->Name;
    return _parameter.toString();
}

void BasePage::OnNavigatedTo(const NavigationEventArgs& e)
{
    // Type and parameter are in place before NavigationChanged makes bindings read them.
    // AllowLandscape is read here too, so a subclass must set it earlier.
    _pageType = e.SourcePageType;
    _parameter = e.Parameter;
    Common::WindowManager::SetAutoRotationPreference(_allowLandscape ? Common::AutoRotation::None
                                                                     : Common::AutoRotation::Portrait);
    Q_EMIT NavigationChanged();
}

void BasePage::OnNavigatedFrom(const NavigationEventArgs&) {}

} // namespace Quillbeck::Vellix::App::Controls
