/*
 * Turns a folder record into the object that scans it, by looking up its kind in one process-wide
 * map of factories and falling back to the built-in local source. The base versions of the scans
 * and the availability check throw, so a kind has to override those it is asked for. Scans report
 * progress through a shared helper that stays silent for background work.
 */
#include "Model/Storage/BaseFolder.h"

#include "Framework/Utils/Exceptions.h"
#include "Model/Folder.h"
#include "Model/Shelf.h"
#include "Model/Storage/LocalFolder.h"

#include <map>

namespace Quillbeck::Vellix::Model::Storage {

namespace {

std::map<Model::FolderType, BaseFolder::Factory>& Kinds()
{
    // Built on first use, so a registration made during static initialisation already finds a
    // constructed map.
    static std::map<Model::FolderType, BaseFolder::Factory> kinds;
    return kinds;
}

} // namespace

BaseFolderPtr BaseFolder::GetStorageFolder(const Folder& folder)
{
    const auto& kinds = Kinds();
    const auto found = kinds.find(folder.FolderType);
    if (found != kinds.end() && found->second)
        return found->second(folder);
    // Reached only when no factory is registered for the kind, so a factory registered for Local
    // takes precedence over the built-in source.
    if (folder.FolderType == Model::FolderType::Local)
        return std::make_shared<LocalFolder>(folder);
    return nullptr;
}

void BaseFolder::RegisterFolderKind(Model::FolderType type, Factory factory)
{
    if (factory)
        Kinds()[type] = std::move(factory);
    else
        Kinds().erase(type);
}

void BaseFolder::ReportDiscovered(bool isBackground, int books, int shelves)
{
    if (isBackground || !UpdateRefresh.HasHandlers())
        return;
    UpdateRefresh.Raise(this, LibraryRefreshUpdatedEventArgs(LibraryRefreshStatus::Discovering, books, shelves));
}

QCoro::Task<bool> BaseFolder::TryGetAvailability(std::shared_ptr<Folder>)
{
    // The co_return makes this a coroutine, so the exception is kept in the task and surfaces when
    // it is awaited.
    throw Framework::Utils::NotSupportedException("Shouldn't call this");
    co_return false;
}

QCoro::Task<std::shared_ptr<Shelf>> BaseFolder::GetFolderContent(bool)
{
    throw Framework::Utils::NotSupportedException("Shouldn't call this");
    co_return std::shared_ptr<Shelf>();
}

QCoro::Task<std::shared_ptr<Shelf>> BaseFolder::GetFolderContentPartial(QString, bool, std::shared_ptr<Shelf>, bool)
{
    throw Framework::Utils::NotSupportedException("Shouldn't call this");
    co_return std::shared_ptr<Shelf>();
}

QCoro::Task<void> BaseFolder::AllowFutureAccessAsync()
{
    AllowFutureAccess();
    co_return;
}

} // namespace Quillbeck::Vellix::Model::Storage
