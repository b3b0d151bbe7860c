/*
 * Checks how network state turns into connection kinds and how monitors report them. The first
 * test feeds fixed reachability and medium pairs to a static mapping, so its result does not
 * depend on the machine's network. The second asks the shared monitor and accepts any non-empty
 * answer, and the third drives a fake by hand and counts its signals.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "platform/connectivity/fake_connectivity_monitor.h"
#include "platform/connectivity/network_information_monitor.h"
#include "tests/support/run_task.h"

namespace {

using kv::ConnectionKind;
using kv::ConnectionKinds;
using R = QNetworkInformation::Reachability;
using M = QNetworkInformation::TransportMedium;

TEST(ConnectivityMonitor, PlatformStatesMapToConnectionKinds) {
    struct Case {
        R reachability;
        M medium;
        ConnectionKinds expected;
        bool online;
    };
    // Disconnected overrides the medium, so Wi-Fi there still gives none, while Site and Local
    // count as online without internet reach.
    const Case cases[] = {
        {R::Disconnected, M::WiFi, {ConnectionKind::none}, false},
        {R::Unknown, M::Unknown, {ConnectionKind::other}, true},  // unknown counts as online
        {R::Online, M::WiFi, {ConnectionKind::wifi}, true},
        {R::Site, M::Ethernet, {ConnectionKind::ethernet}, true},
        {R::Local, M::Cellular, {ConnectionKind::mobile}, true},
        {R::Online, M::Bluetooth, {ConnectionKind::bluetooth}, true},
        {R::Online, M::Unknown, {ConnectionKind::other}, true},
    };
    for (const Case& c : cases) {
        // Labels a failure with its row: the tens digit is the reachability and the units digit
        // the medium, so Site (3) with Ethernet (1) shows as 31.
        SCOPED_TRACE(int(c.reachability) * 10 + int(c.medium));
        const ConnectionKinds kinds =
            kv::NetworkInformationMonitor::kindsFor(c.reachability, c.medium);
        EXPECT_EQ(kinds, c.expected);
        EXPECT_EQ(kv::isOnline(kinds), c.online);
    }
    EXPECT_FALSE(kv::isOnline({}));
    // A none entry does not force offline when another kind stands beside it.
    EXPECT_TRUE(kv::isOnline({ConnectionKind::none, ConnectionKind::vpn}));
}

TEST(ConnectivityMonitor, TheProcessMonitorAnswersWithAtLeastOneKind) {
    // Whatever back end the machine has (none in a container), the answer is a list of kinds
    // and the monitor is made once.
    const auto monitor = kv::sharedConnectivityMonitor();
    EXPECT_EQ(monitor, kv::sharedConnectivityMonitor());
    const ConnectionKinds kinds = kv::test::runTask(monitor->checkConnectivity());
    EXPECT_FALSE(kinds.isEmpty());
}

TEST(ConnectivityMonitor, TheFakeReportsEveryChangeAndRepeats) {
    kv::FakeConnectivityMonitor fake({ConnectionKind::ethernet});
    QSignalSpy spy(&fake, &kv::ConnectivityMonitor::connectivityChanged);
    EXPECT_EQ(kv::test::runTask(fake.checkConnectivity()),
              ConnectionKinds{ConnectionKind::ethernet});

    // An empty list must arrive as a single none, which the first recorded signal checks below.
    fake.setConnectivity({});
    fake.setConnectivity({ConnectionKind::wifi});
    fake.setConnectivity({ConnectionKind::wifi});
    // Three signals for three calls proves that the repeated wifi is not dropped. ASSERT stops the
    // test here, since at(2) would be out of range with fewer.
    ASSERT_EQ(spy.size(), 3);
    EXPECT_EQ(spy.at(0).at(0).value<ConnectionKinds>(), ConnectionKinds{ConnectionKind::none});
    EXPECT_EQ(spy.at(2).at(0).value<ConnectionKinds>(), ConnectionKinds{ConnectionKind::wifi});
    EXPECT_EQ(kv::test::runTask(fake.checkConnectivity()), ConnectionKinds{ConnectionKind::wifi});
}

}  // namespace
