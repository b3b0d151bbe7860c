/*
 * Translates Qt's reachability and transport medium into connection kinds and signals when the
 * result differs from the last one. Both Qt signals lead to reportIfChanged(), which recomputes
 * the state through current() and compares it with lastReported_. checkConnectivity() answers from
 * the same computation but leaves lastReported_ alone.
 */
#include "platform/connectivity/network_information_monitor.h"

#include "platform/log/log.h"

namespace kv {

using Reachability = QNetworkInformation::Reachability;
using TransportMedium = QNetworkInformation::TransportMedium;

NetworkInformationMonitor::NetworkInformationMonitor(QObject* parent)
    : ConnectivityMonitor(parent) {
    if (QNetworkInformation::loadDefaultBackend()) information_ = QNetworkInformation::instance();
    if (!information_) {
        kv::log(
            QStringLiteral("Connectivity: no network information back end; "
                           "the connection state counts as online"));
        lastReported_ = current();
        return;
    }
    connect(information_, &QNetworkInformation::reachabilityChanged, this,
            &NetworkInformationMonitor::reportIfChanged);
    connect(information_, &QNetworkInformation::transportMediumChanged, this,
            &NetworkInformationMonitor::reportIfChanged);
    // The starting state counts as reported, so a first Qt signal that maps to the same kinds
    // emits nothing.
    lastReported_ = current();
}

ConnectionKinds NetworkInformationMonitor::kindsFor(Reachability reachability,
                                                    TransportMedium medium) {
    // Reachability decides first: Disconnected with WiFi gives none, and Unknown gives other
    // whatever the medium. Only Local, Site and Online go on to the medium, so Local with WiFi
    // gives wifi.
    switch (reachability) {
        case Reachability::Disconnected:
            return {ConnectionKind::none};
        case Reachability::Unknown:
            return {ConnectionKind::other};
        case Reachability::Local:
        case Reachability::Site:
        case Reachability::Online:
            break;
    }
    switch (medium) {
        case TransportMedium::Ethernet:
            return {ConnectionKind::ethernet};
        case TransportMedium::Cellular:
            return {ConnectionKind::mobile};
        case TransportMedium::WiFi:
            return {ConnectionKind::wifi};
        case TransportMedium::Bluetooth:
            return {ConnectionKind::bluetooth};
        case TransportMedium::Unknown:
            break;
    }
    return {ConnectionKind::other};
}

ConnectionKinds NetworkInformationMonitor::current() const {
    if (!information_) return {ConnectionKind::other};
    return kindsFor(information_->reachability(), information_->transportMedium());
}

QCoro::Task<ConnectionKinds> NetworkInformationMonitor::checkConnectivity() {
    co_return current();
}

void NetworkInformationMonitor::reportIfChanged() {
    ConnectionKinds kinds = current();
    if (kinds == lastReported_) return;
    // Stored before the emit, so a slot that leads back here compares against the new state.
    lastReported_ = kinds;
    emit connectivityChanged(kinds);
}

}  // namespace kv
