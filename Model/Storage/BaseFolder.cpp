#include "Model/Storage/BaseFolder.h"

#include "Framework/Utils/Exceptions.h"
#include "Model/Folder.h"
#include "Model/Shelf.h"

namespace Quillbeck::Vellix::Model::Storage {

QCoro::Task<bool> BaseFolder::TryGetAvailability(std::shared_ptr<Folder>)
{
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

} // namespace Quillbeck::Vellix::Model::Storage
