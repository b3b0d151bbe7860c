// The role gate with the real user holder against the Authentication emulator and devcloud:
// the gate's own refresh brings the server's role and ban to the shell.

#include <gtest/gtest.h>

#include "app/core/app_scope.h"
#include "app/gates/app_gate.h"
#include "app/gates/owner_gate.h"
#include "app/gates/viewer_screen.h"
#include "app/providers/user/user_provider.h"
#include "app/routes/app_routes.h"
#include "app/services/firebase_service.h"
#include "tests/app/core/app_test_env.h"
#include "tests/platform/firebase/cloud_clients.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"
#include "toolkit/engine/plugin_registry.h"

namespace {

using kv::test::runTask;
using kv::test::spinUntil;

TEST(GateCloud, TheGatesRefreshBringsTheServersRoleAndBanToTheShell) {
    kv::test::AppTestEnv::instance();
    auto cloud = kv::test::CloudClients::start(QStringLiteral("gate"));
    ASSERT_TRUE(cloud) << "KORVANE_CLOUD_ENV does not name a running cloud";
    auto& registry = kv::PluginRegistry::instance();
    registry.reset();
    registry.provide<kv::firebase::FirebaseCore>(cloud->core);
    registry.provide<kv::firebase::Authentication>(cloud->auth);
    registry.provide<kv::firebase::Firestore>(cloud->db);

    const auto signedUp = runTask(FirebaseService::instance().signUpWithEmail(
        QStringLiteral("Gate Viewer"), kv::test::CloudClients::uniqueEmail("gate"),
        QStringLiteral("gate-pass-1")));
    ASSERT_TRUE(signedUp);
    const QString uid = signedUp->uid;

    auto app = kv::test::makeAppWindow(QSize(599, 700));
    UserProvider& users = app->scope().get<UserProvider>();
    runTask(users.clearUser());
    ASSERT_TRUE(runTask(users.syncUser(uid)).has_value());
    const auto gate = [&] { return kv::test::topScreen<AppGate>(*app); };
    AppRoutes::gotoAppGate(app->navigator());
    ASSERT_TRUE(spinUntil([&] { return gate() && gate()->shell() == AppGate::Shell::viewer; }));

    // The server makes the user an owner; the next gate's refresh reads it.
    ASSERT_EQ(runTask(cloud->admin("POST", "/users/" + uid, {{"role", "owner"}})).status, 200);
    AppRoutes::gotoAppGate(app->navigator());
    ASSERT_TRUE(spinUntil([&] { return gate() && gate()->shell() == AppGate::Shell::owner; }));
    EXPECT_NE(qobject_cast<OwnerGate*>(gate()->child()), nullptr);

    // Banned on the server: signed out, cleared, and the login screen stays.
    kv::test::LogCapture log;
    ASSERT_EQ(runTask(cloud->admin("POST", "/users/" + uid, {{"isBanned", true}})).status, 200);
    AppRoutes::gotoAppGate(app->navigator());
    ASSERT_TRUE(spinUntil([&] { return !users.currentUser() && !cloud->auth->currentUser(); }));
    kv::test::spin(std::chrono::milliseconds(300));
    EXPECT_EQ(gate()->shell(), AppGate::Shell::login);
    EXPECT_EQ(log.count(QStringLiteral("Gate: User is banned or inactive. Redirecting...")), 1);
    EXPECT_EQ(app->navigator()->routes().size(), 1);
    app.reset();
    registry.reset();
}

}  // namespace
