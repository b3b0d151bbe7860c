#pragma once

// A monitor driven by hand, for tests and for hosts without a network back end.

#include "platform/connectivity/connectivity_monitor.h"

namespace kv {

class FakeConnectivityMonitor : public ConnectivityMonitor {
    Q_OBJECT

public:
    explicit FakeConnectivityMonitor(ConnectionKinds initial = {ConnectionKind::wifi},
                                     QObject* parent = nullptr);

    QCoro::Task<ConnectionKinds> checkConnectivity() override;

    [[nodiscard]] ConnectionKinds current() const { return current_; }
    // Stores `kinds` (an empty list means [none]) and emits connectivityChanged with them,
    // also when they equal the current ones: the platform reports repeats too.
    void setConnectivity(ConnectionKinds kinds);

private:
    ConnectionKinds current_;
};

}  // namespace kv
