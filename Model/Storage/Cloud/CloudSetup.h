#pragma once

namespace Quillbeck::Vellix::Model::Storage {

// Plugs the cloud drives into the library: the folder sources of the three kinds. The
// connectors themselves are the factory's defaults. Main thread, once at start-up.
class CloudSetup
{
public:
    static void Install();
};

} // namespace Quillbeck::Vellix::Model::Storage
