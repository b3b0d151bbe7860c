/*
 * Classifies and names plain connection kinds, and hands out one lazily built QNetworkInformation
 * monitor that all callers share.
 */
#include "platform/connectivity/connectivity_monitor.h"

#include <algorithm>

#include "platform/connectivity/network_information_monitor.h"

namespace kv {

bool isOnline(const ConnectionKinds& kinds) {
    // An empty list has no match and reads as offline.
    return std::any_of(kinds.cbegin(), kinds.cend(),
                       [](ConnectionKind kind) { return kind != ConnectionKind::none; });
}

const char* connectionKindName(ConnectionKind kind) {
    switch (kind) {
        case ConnectionKind::none:
            return "none";
        case ConnectionKind::wifi:
            return "wifi";
        case ConnectionKind::ethernet:
            return "ethernet";
        case ConnectionKind::mobile:
            return "mobile";
        case ConnectionKind::bluetooth:
            return "bluetooth";
        case ConnectionKind::vpn:
            return "vpn";
        case ConnectionKind::other:
            return "other";
    }
    // Reached only by a value outside the enum; with no default above, the compiler can warn about
    // an unhandled kind.
    return "other";
}

std::shared_ptr<ConnectivityMonitor> sharedConnectivityMonitor() {
    static const std::shared_ptr<ConnectivityMonitor> monitor =
        std::make_shared<NetworkInformationMonitor>();
    return monitor;
}

}  // namespace kv
