/*
 * Forwards the settings page's requests to the shared instances and static functions of the model
 * and the application. It keeps no state: each method looks up its target when it is called, so
 * nothing is fetched before it is needed.
 */
#include "Mvvm/SettingsServices.h"

#include "AppCode.h"
#include "Common/AppServices.h"
#include "Common/DialogService.h"
#include "Common/StartScreenManager.h"
#include "Model/Parsers/ReadCacheManager.h"
#include "Model/Storage/ConnectorFactory.h"
#include "Model/Storage/Sync/BookSyncManager.h"
#include "Mvvm/SettingsSaver.h"

namespace Quillbeck::Vellix::App::Mvvm {

SettingsServices::~SettingsServices() = default;

SettingsSaver& SettingsServices::Saver()
{
    return SettingsSaver::Instance();
}

QCoro::Task<void> SettingsServices::ClearPageCache()
{
    co_await Model::Parsers::ReadCacheManager::Clear();
}

QCoro::Task<void> SettingsServices::EnableSync()
{
    // The local keeps the manager's pointer in the coroutine frame until Enable has finished.
    auto manager = Model::Storage::Sync::BookSyncManager::InstancePtr();
    co_await manager->Enable();
}

QCoro::Task<void> SettingsServices::DisableSync()
{
    auto manager = Model::Storage::Sync::BookSyncManager::InstancePtr();
    co_await manager->Disable();
}

QCoro::Task<void> SettingsServices::UpdateAppTile()
{
    // The tile of the saved context, rebuilt in the new style.
    if (AppCode* code = AppCode::Current())
        code->UpdateAppTile();
    // Nothing is awaited here; this statement is what makes the function a coroutine. Without a
    // current AppCode the tile is left alone and the task still completes normally.
    co_return;
}

bool SettingsServices::LiveTilesAllowed()
{
    return Common::StartScreenManager::IsLiveTileEnabled();
}

std::shared_ptr<Model::Storage::IConnector> SettingsServices::Connector(Model::FolderType type)
{
    return Model::Storage::ConnectorFactory::GetConnector(type);
}

Common::DialogService* SettingsServices::Dialogs()
{
    return Common::DialogService::Instance();
}

} // namespace Quillbeck::Vellix::App::Mvvm
