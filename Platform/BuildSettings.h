#pragma once
#include <QString>

namespace Quillbeck::Vellix::Platform {

// The compiled-in build settings (service hosts, client ids, addresses). Each can be
// overridden by the environment variable VELLIX_<NAME>, which is how tests reach loopback.
class BuildSettings
{
public:
    static QString Value(const char* name);
    static QString PackageVersion();
};

} // namespace Quillbeck::Vellix::Platform
