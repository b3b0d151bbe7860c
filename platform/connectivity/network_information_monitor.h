#pragma once

// The monitor over QNetworkInformation. Without a usable back end (no NetworkManager, as in
// containers) the state stays unknown, which reads as online.

#include <QNetworkInformation>

#include "platform/connectivity/connectivity_monitor.h"

namespace kv {

class NetworkInformationMonitor : public ConnectivityMonitor {
    Q_OBJECT

public:
    explicit NetworkInformationMonitor(QObject* parent = nullptr);

    QCoro::Task<ConnectionKinds> checkConnectivity() override;

    // The connection kinds a reachability and a transport medium stand for.
    [[nodiscard]] static ConnectionKinds kindsFor(QNetworkInformation::Reachability reachability,
                                                  QNetworkInformation::TransportMedium medium);

private:
    [[nodiscard]] ConnectionKinds current() const;
    void reportIfChanged();

    QNetworkInformation* information_ = nullptr;  // Qt's process-wide instance, not owned
    ConnectionKinds lastReported_;
};

}  // namespace kv
