/*
 * Holds a list of kinds set by hand and announces each set, replacing an empty list with [none] so
 * that checkConnectivity() never answers with nothing.
 */
#include "platform/connectivity/fake_connectivity_monitor.h"

namespace kv {

FakeConnectivityMonitor::FakeConnectivityMonitor(ConnectionKinds initial, QObject* parent)
    : ConnectivityMonitor(parent),
      current_(initial.isEmpty() ? ConnectionKinds{ConnectionKind::none} : std::move(initial)) {}

QCoro::Task<ConnectionKinds> FakeConnectivityMonitor::checkConnectivity() {
    ConnectionKinds kinds = current_;
    co_return kinds;
}

void FakeConnectivityMonitor::setConnectivity(ConnectionKinds kinds) {
    current_ = kinds.isEmpty() ? ConnectionKinds{ConnectionKind::none} : std::move(kinds);
    // Passes the member because kinds may have been moved from.
    emit connectivityChanged(current_);
}

}  // namespace kv
