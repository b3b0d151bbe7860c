#pragma once

// The sign-in screens over real parts: the Authentication emulator and a devcloud namespace
// of the test's own, boxes and preferences in a temporary folder, an app scope whose holders
// use them, and a shown window with a navigator and a messenger. The screens take the scope's
// context; the route table holds the four sign-in routes, and the post-auth flow goes to the
// real role gate.

#include <QJsonObject>
#include <QStringList>
#include <memory>

#include "app/core/app_scope.h"
#include "app/core/screen_context.h"
#include "app/services/sync_manager.h"
#include "platform/connectivity/fake_connectivity_monitor.h"
#include "platform/prefs/preferences_store.h"
#include "tests/app/support/box_fixture.h"
#include "tests/app/support/test_window.h"
#include "tests/platform/firebase/cloud_clients.h"
#include "toolkit/ui/messenger/messenger.h"
#include "toolkit/ui/navigation/navigator.h"

namespace kv::test {

class AuthScreenFixture : public BoxFixture, public TestWindow {
protected:
    void SetUp() override;
    void TearDown() override;

    // Pushes `route` as the first route of a shown window of `size`.
    void open(const QString& route, QSize size = QSize(420, 860));
    // The same over the app's own route table.
    void openWithAppRoutes(const QString& route, QSize size = QSize(420, 860));

    // A new account with its user document (the app's own sign-up), left signed in.
    firebase::AuthUser signUpUser(const QString& prefix, const QString& name = "Test Viewer");
    // A new account without a user document, left signed in.
    firebase::AuthUser accountWithoutDocument(const QString& prefix);
    void signOut();

    // The class names of the routes' screens, bottom first.
    [[nodiscard]] QStringList screens() const;
    // True once the role gate is the only route.
    [[nodiscard]] bool gateAlone() const;
    // The preferences file as it is on disk.
    [[nodiscard]] QJsonObject prefsOnDisk() const;
    // The messages of every snack bar shown since SetUp, in order.
    QStringList shownBars;
    [[nodiscard]] QString currentBar() const;

    // devcloud's test controls in the test's namespace.
    HttpResult admin(const QByteArray& verb, const QString& route, const QJsonObject& body = {});

    std::unique_ptr<CloudClients> cloud;
    QString prefsPath;
    std::unique_ptr<PreferencesStore> prefs;
    std::shared_ptr<FakeConnectivityMonitor> connectivity;
    std::unique_ptr<SyncManager> sync;
    std::unique_ptr<AppScope> scope;
    // What the scope's screens use; a test may change it before it opens a screen.
    [[nodiscard]] ScreenContext::Services& services();

    // Pushes `route` of `table` as the first route of a shown window of `size`, recording
    // its snack bars in shownBars.
    void openWith(const QString& route, QSize size, RouteTable table,
                  RouteGenerator generator = {});
};

// Types into a text field as a user would.
void typeInto(QWidget* field, const QString& text);

}  // namespace kv::test
