/*
 * Turns the platform's reachability into a yes or no, loading the network information backend on
 * demand and treating an unknown state as connected.
 */
#include "Model/Helpers/ConnectivityHelper.h"

namespace Quillbeck::Vellix::Model::Helpers {

bool ConnectivityHelper::IsConnected(std::optional<QNetworkInformation::Reachability> reachability)
{
    if (!reachability)
        return true;
    return *reachability != QNetworkInformation::Reachability::Disconnected;
}

bool ConnectivityHelper::CheckInternetConnectivity()
{
    auto* info = QNetworkInformation::instance();
    // An instance that is already loaded is reused; otherwise instance() gives null until a
    // backend has been loaded.
    if (!info && QNetworkInformation::loadDefaultBackend())
        info = QNetworkInformation::instance();
    if (!info || !info->supports(QNetworkInformation::Feature::Reachability))
        return IsConnected(std::nullopt);
    return IsConnected(info->reachability());
}

} // namespace Quillbeck::Vellix::Model::Helpers
