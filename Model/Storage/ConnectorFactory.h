#pragma once
#include "Framework/Utils/Exceptions.h"
#include "Model/Book.h"
#include "Model/FolderType.h"
#include "Model/Storage/IConnector.h"

#include <memory>

namespace Quillbeck::Vellix::Model::Storage {

// The argument error for a folder type that no connector serves.
struct UnsupportedFolderTypeException : Framework::Utils::ArgumentException
{
    UnsupportedFolderTypeException() : ArgumentException("FolderType not supported", "type") {}
};

// Maps a folder type, or a book, to the connector that serves it: one object per drive,
// the same on every call: the drive's connector singleton, unless a test installed a double.
class ConnectorFactory
{
public:
    // Fails with UnsupportedFolderTypeException for Local or an undefined value.
    static std::shared_ptr<IConnector> GetConnector(Model::FolderType type);
    static std::shared_ptr<IConnector> GetConnector(const Book& book);
    // Installs a connector in place of a drive's own; a null pointer puts it back. Main thread.
    static void SetConnector(Model::FolderType type, std::shared_ptr<IConnector> connector);
};

} // namespace Quillbeck::Vellix::Model::Storage
