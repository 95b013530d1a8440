#pragma once
#include "Framework/Utils/AtomicFile.h"

namespace Quillbeck::Vellix::Model::Storage {

// The storage layer's name for the one atomic file replacement of the application.
using AtomicFileWriter = Framework::Utils::AtomicFile;

} // namespace Quillbeck::Vellix::Model::Storage
