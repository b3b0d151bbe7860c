#pragma once

// The device's network connections, as a list of connection kinds. The host registers the
// process-wide monitor in kv::PluginRegistry under "network_connectivity"; the app looks
// it up there (tests register a FakeConnectivityMonitor).
//
// A state the platform cannot tell ("unknown") counts as online: it is reported as
// ConnectionKind::other, so a device without a network back end never looks offline.

#include <QCoroTask>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <memory>

namespace kv {

enum class ConnectionKind { none, wifi, ethernet, mobile, bluetooth, vpn, other };

using ConnectionKinds = QList<ConnectionKind>;

// True when any kind is a real connection (anything but `none`).
[[nodiscard]] bool isOnline(const ConnectionKinds& kinds);

// "none", "wifi", ... for log lines.
[[nodiscard]] const char* connectionKindName(ConnectionKind kind);

// Lives on the UI thread. Owned by whoever registers it (a shared_ptr in the registry).
class ConnectivityMonitor : public QObject {
    Q_OBJECT

public:
    static constexpr const char* kInterfaceName = "Network Connectivity";

    explicit ConnectivityMonitor(QObject* parent = nullptr) : QObject(parent) {}
    ~ConnectivityMonitor() override = default;

    // The current connections; never empty ([none] when offline). Never fails.
    virtual QCoro::Task<ConnectionKinds> checkConnectivity() = 0;

Q_SIGNALS:
    // Emitted on every change of the connection kinds (also from one kind to another).
    void connectivityChanged(const kv::ConnectionKinds& kinds);
};

// The process-wide monitor over QNetworkInformation, made on first use (UI thread).
std::shared_ptr<ConnectivityMonitor> sharedConnectivityMonitor();

}  // namespace kv

Q_DECLARE_METATYPE(kv::ConnectionKinds)
