/*
 * Finds the connector for a folder type, taking an installed replacement from its slot first and
 * the drive's own singleton otherwise.
 */
#include "Model/Storage/ConnectorFactory.h"

#include "Model/Storage/Dropbox/DropboxConnector.h"
#include "Model/Storage/GoogleDrive/GoogleDriveConnector.h"
#include "Model/Storage/OneDrive/OneDriveConnector.h"

#include <array>

namespace Quillbeck::Vellix::Model::Storage {

namespace {

// The type's number is the index, with no range check here: callers must pass HasConnector first,
// and the drives' enum values must stay below 4.
std::shared_ptr<IConnector>& Slot(Model::FolderType type)
{
    static std::array<std::shared_ptr<IConnector>, 4> slots;
    return slots[static_cast<size_t>(type)];
}

bool HasConnector(Model::FolderType type)
{
    return type == Model::FolderType::OneDrive || type == Model::FolderType::Dropbox
        || type == Model::FolderType::GoogleDrive;
}

} // namespace

std::shared_ptr<IConnector> ConnectorFactory::GetConnector(Model::FolderType type)
{
    if (!HasConnector(type))
        throw UnsupportedFolderTypeException();
    auto& slot = Slot(type);
    if (slot)
        return slot;
    switch (type) {
    case Model::FolderType::OneDrive:
        return OneDriveConnector::Instance();
    case Model::FolderType::Dropbox:
        return DropboxConnector::Instance();
    // Only GoogleDrive gets here, as HasConnector has turned the other values away; a further
    // drive needs its own case too, or it would be served by this one.
    default:
        return GoogleDriveConnector::Instance();
    }
}

std::shared_ptr<IConnector> ConnectorFactory::GetConnector(const Book& book)
{
    return GetConnector(book.FolderType);
}

void ConnectorFactory::SetConnector(Model::FolderType type, std::shared_ptr<IConnector> connector)
{
    if (!HasConnector(type))
        throw UnsupportedFolderTypeException();
    Slot(type) = std::move(connector);
}

} // namespace Quillbeck::Vellix::Model::Storage
