/*
 * Registers the import path and the thumbnail provider only where the engine lacks them, so
 * preparing the same engine twice is harmless.
 */
#include "QmlEngineSetup.h"

#include "Common/ThumbnailSource.h"

#include <QQmlEngine>

namespace Quillbeck::Vellix::App::Common {

void QmlEngineSetup::Prepare(QQmlEngine& engine)
{
    const auto modules = QStringLiteral("qrc:/qt/qml");
    if (!engine.importPathList().contains(modules))
        engine.addImportPath(modules);
    const auto thumbnails = QString::fromLatin1(ThumbnailSource::ProviderId);
    // The engine takes ownership of the provider.
    if (!engine.imageProvider(thumbnails))
        engine.addImageProvider(thumbnails, new ThumbnailImageProvider());
}

} // namespace Quillbeck::Vellix::App::Common
