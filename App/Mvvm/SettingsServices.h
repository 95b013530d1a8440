#pragma once
#include "Model/FolderType.h"
#include "Model/Storage/IConnector.h"

#include <qcoro/qcorotask.h>

#include <memory>

namespace Quillbeck::Vellix::Model {
class Settings;
}
namespace Quillbeck::Vellix::App::Common {
class DialogService;
}

namespace Quillbeck::Vellix::App::Mvvm {

class SettingsSaver;

// What the settings page acts on besides the record: the save policy, the page cache, the
// synchronisation, the live tile, the cloud connectors and the dialogs. The defaults reach
// the real model; tests hand in a double.
class SettingsServices
{
public:
    virtual ~SettingsServices();

    virtual SettingsSaver& Saver();
    virtual QCoro::Task<void> ClearPageCache();
    // Store SyncEnabled, save and start or stop the synchronisation.
    virtual QCoro::Task<void> EnableSync();
    virtual QCoro::Task<void> DisableSync();
    // Rebuilds the application's tile with the current settings.
    virtual QCoro::Task<void> UpdateAppTile();
    // Whether the tile service lets the application's tile show live content.
    virtual bool LiveTilesAllowed();
    virtual std::shared_ptr<Model::Storage::IConnector> Connector(Model::FolderType type);
    virtual Common::DialogService* Dialogs();
};

} // namespace Quillbeck::Vellix::App::Mvvm
