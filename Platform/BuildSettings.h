#pragma once
#include <QString>

namespace Quillbeck::Vellix::Platform {

// The compiled-in build settings (service hosts, client ids, addresses). The product reads
// nothing else: a host taken from the environment could send the tokens anywhere. Test
// programs turn on AllowTestOverrides; then VELLIX_<NAME> replaces a host setting when it
// names a loopback origin, and any other setting as it stands.
class BuildSettings
{
public:
    static QString Value(const char* name);
    static QString PackageVersion();

    // The explicit test switch; never called by the application.
    static void AllowTestOverrides(bool allow = true);
    // Whether `origin` ("http://127.0.0.1:8080", "localhost") is on this machine.
    static bool IsLoopbackOrigin(const QString& origin);
};

} // namespace Quillbeck::Vellix::Platform
