#include "QmlEngineSetup.h"

#include <QQmlEngine>

namespace Quillbeck::Vellix::App::Common {

void QmlEngineSetup::Prepare(QQmlEngine& engine)
{
    const auto modules = QStringLiteral("qrc:/qt/qml");
    if (!engine.importPathList().contains(modules))
        engine.addImportPath(modules);
}

} // namespace Quillbeck::Vellix::App::Common
