// A remembered sign-in whose credential the local cloud no longer accepts, in the app's own
// window against the Authentication emulator and devcloud: the role gate's re-read of the
// user record is refused, the refresh is refused too, and the app lands on its login screen
// with a message, once. An expiry while the splash screen still stands is told on the page
// start-up goes to.

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>

#include "app/core/app_scope.h"
#include "app/gates/app_gate.h"
#include "app/providers/user/user_provider.h"
#include "app/routes/app_routes.h"
#include "app/screens/app/login/login_screen.h"
#include "app/services/firebase_service.h"
#include "tests/app/core/app_test_env.h"
#include "tests/platform/firebase/cloud_clients.h"
#include "tests/platform/firebase/saved_session_edits.h"
#include "tests/support/run_task.h"
#include "toolkit/engine/plugin_registry.h"
#include "toolkit/ui/messenger/messenger.h"

namespace {

using kv::test::runTask;
using kv::test::spinUntil;

void provide(const std::shared_ptr<kv::firebase::FirebaseCore>& core,
             const std::shared_ptr<kv::firebase::Authentication>& auth,
             const std::shared_ptr<kv::firebase::Firestore>& db) {
    auto& registry = kv::PluginRegistry::instance();
    registry.reset();
    registry.provide<kv::firebase::FirebaseCore>(core);
    registry.provide<kv::firebase::Authentication>(auth);
    registry.provide<kv::firebase::Firestore>(db);
}

TEST(SessionExpiry, ARefusedRememberedSignInLandsOnTheLoginScreenWithAMessageOnce) {
    kv::test::AppTestEnv::instance();
    auto cloud = kv::test::CloudClients::start(QStringLiteral("expiry"));
    ASSERT_TRUE(cloud) << "KORVANE_CLOUD_ENV does not name a running cloud";
    provide(cloud->core, cloud->auth, cloud->db);
    const auto signedUp = runTask(FirebaseService::instance().signUpWithEmail(
        QStringLiteral("Expiry Viewer"), kv::test::CloudClients::uniqueEmail("expiry"),
        QStringLiteral("expiry-pass-1")));
    ASSERT_TRUE(signedUp);
    const QString uid = signedUp->uid;
    {
        // An earlier run of the app cached the record.
        auto earlier = kv::test::makeAppWindow();
        ASSERT_TRUE(runTask(earlier->scope().get<UserProvider>().syncUser(uid)).has_value());
    }

    // The next run finds a session whose tokens the cloud has stopped accepting.
    const QString sessionPath = cloud->auth->sessionPath();
    (void)kv::test::staleSavedSession(sessionPath, true);
    auto again = cloud->restart();
    provide(again.core, again.auth, again.db);
    auto app = kv::test::makeAppWindow(QSize(599, 700));
    UserProvider& users = app->scope().get<UserProvider>();
    runTask(users.init());
    ASSERT_TRUE(users.currentUser().has_value());
    QStringList bars;
    QObject::connect(app->messenger(), &kv::Messenger::snackBarShown, app.get(),
                     [&](int) { bars.append(app->messenger()->currentSnackBar()->message()); });
    runTask(cloud->admin("DELETE", "/requests"));

    // The gate shows the cached record's shell, then re-reads the record after its frame.
    AppRoutes::gotoAppGate(app->navigator());
    ASSERT_TRUE(spinUntil(
        [&] {
            return kv::test::topScreen<LoginScreen>(*app) && app->navigator()->routes().size() == 1;
        },
        std::chrono::seconds(20)));
    EXPECT_EQ(bars, QStringList{KorvaneApp::kSessionExpiredMessage});
    EXPECT_FALSE(again.auth->currentUser().has_value());
    EXPECT_FALSE(QFile::exists(sessionPath));

    // The record was asked for once; nothing tries again, nothing navigates again.
    kv::test::spin(std::chrono::milliseconds(1000));
    const auto log = runTask(cloud->admin("GET", "/requests?path=%2Fv1%2Fprojects"));
    QList<int> statuses;
    for (const QJsonValue& entry : log.json.value("requests").toArray())
        if (entry["path"].toString().endsWith("/users/" + uid))
            statuses.append(entry["status"].toInt());
    EXPECT_EQ(statuses, QList<int>{401});
    EXPECT_TRUE(kv::test::topScreen<LoginScreen>(*app));
    EXPECT_EQ(app->navigator()->routes().size(), 1);
    EXPECT_EQ(bars.size(), 1);

    app.reset();
    kv::PluginRegistry::instance().reset();
}

TEST(SessionExpiry, AnExpiryDuringStartUpIsToldOnThePageStartUpGoesTo) {
    kv::test::AppTestEnv::instance();
    auto cloud = kv::test::CloudClients::start(QStringLiteral("expiry-start"));
    ASSERT_TRUE(cloud) << "KORVANE_CLOUD_ENV does not name a running cloud";
    provide(cloud->core, cloud->auth, cloud->db);
    ASSERT_TRUE(runTask(FirebaseService::instance().signUpWithEmail(
        QStringLiteral("Expiry Starter"), kv::test::CloudClients::uniqueEmail("expiry-start"),
        QStringLiteral("expiry-pass-1"))));
    const QString token = runTask(cloud->auth->getIdToken());

    auto app = kv::test::makeAppWindow();
    const auto splashFirst = [&] {
        const QList<kv::Route*> routes = app->navigator()->routes();
        return !routes.isEmpty() &&
               routes.first()->settings().name == QLatin1String(KorvaneApp::kInitialRoute);
    };
    ASSERT_TRUE(splashFirst());
    QStringList bars;
    QObject::connect(app->messenger(), &kv::Messenger::snackBarShown, app.get(),
                     [&](int) { bars.append(app->messenger()->currentSnackBar()->message()); });
    // A service refused the token while the splash is up.
    cloud->auth->expireSession(token);
    kv::test::spin(std::chrono::milliseconds(50));  // the expiry is delivered queued
    if (splashFirst()) {
        EXPECT_TRUE(bars.isEmpty()) << "told over the splash, which will go";
    }
    ASSERT_TRUE(spinUntil([&] { return !splashFirst(); }, std::chrono::seconds(20)));
    kv::test::spin(std::chrono::milliseconds(200));
    EXPECT_EQ(bars, QStringList{KorvaneApp::kSessionExpiredMessage});
    kv::SnackBarWidget* shown = app->messenger()->currentSnackBar();
    ASSERT_NE(shown, nullptr) << "the message went with the splash";
    EXPECT_EQ(shown->message(), QString::fromLatin1(KorvaneApp::kSessionExpiredMessage));
    EXPECT_FALSE(cloud->auth->currentUser().has_value());

    app.reset();
    kv::PluginRegistry::instance().reset();
}

}  // namespace
