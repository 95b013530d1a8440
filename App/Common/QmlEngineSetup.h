#pragma once

class QQmlEngine;

namespace Quillbeck::Vellix::App::Common {

// What every engine that shows our pages needs, in the application and in page tests alike.
class QmlEngineSetup
{
public:
    // Makes the module's own QML files (pages, user controls, the theme) reachable by
    // `import Vellix` from every folder of the module: Qt 6.4 does not look in the resource
    // prefix of qt_add_qml_module by itself. Adds the grids' thumbnail provider.
    static void Prepare(QQmlEngine& engine);
};

} // namespace Quillbeck::Vellix::App::Common
