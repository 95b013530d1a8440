#pragma once
#include <QNetworkInformation>

#include <optional>

namespace Quillbeck::Vellix::Model::Helpers {

// Whether the device has a network connection, from the desktop's network information.
class ConnectivityHelper
{
public:
    // False only when the network information says disconnected; local access counts as
    // connected, and so does having no way to know (no backend, as on build machines), so
    // the connectors try and report their own errors. Call on the UI thread.
    static bool CheckInternetConnectivity();
    // The rule above for a reachability, nothing meaning no backend.
    static bool IsConnected(std::optional<QNetworkInformation::Reachability> reachability);
};

} // namespace Quillbeck::Vellix::Model::Helpers
