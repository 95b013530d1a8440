/*
 * Makes the one Theme on first use and gives C++ and QML the same object.
 */
#include "Common/Theme.h"

#include <QJSEngine>

namespace Quillbeck::Vellix::App::Common {

Theme* Theme::Instance()
{
    static Theme* instance = new Theme();
    return instance;
}

Theme* Theme::create(QQmlEngine*, QJSEngine*)
{
    Theme* instance = Instance();
    // Keeps the QML engine from deleting the object that Instance goes on returning.
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}

} // namespace Quillbeck::Vellix::App::Common
