/*
 * Hosts the profile page as the first route of a navigator and records the text and colour of each
 * snack bar shown, for tests to compare. The constructor waits for the preferences, so `open()`
 * may follow at once; `screen()` and `routeCount()` then read the navigator.
 */
#include "tests/app/screens/viewer/profile/profile_test_window.h"

#include <QDir>

#include "app/screens/viewer/profile/profile_screen.h"
#include "tests/support/run_task.h"

namespace kv::test {

ProfileWindow::ProfileWindow() {
    // The preferences holder loads the store on a later turn; the page reads the loaded one.
    EXPECT_TRUE(spinUntil([&] { return scope.scope().preferencesLoaded(); }));
}

ProfileWindow::~ProfileWindow() {
    // The window belongs to the base class, which is destroyed after `scope`. Closing it here lets
    // the page go while the holders it uses still exist.
    window.reset();
    spin(std::chrono::milliseconds(20));  // deferred deletions
}

void ProfileWindow::open(QSize size) {
    openWindow(size,
               RouteTable{
                   {QStringLiteral("/profile-screen"),
                    [](const RouteSettings&) { return std::make_unique<ProfileScreen>(); }},
               },
               QStringLiteral("/profile-screen"), [this](const SnackBar& bar) {
                   bars.append(bar.message);
                   // A bar without its own colour adds an invalid QColor, so `bars` and
                   // `barColors` stay in step by index.
                   barColors.append(bar.backgroundColor.value_or(QColor()));
               });
    EXPECT_TRUE(spinUntil([&] { return screen() != nullptr; }));
}

void ProfileWindow::flushBars() {
    while (messenger && messenger->currentSnackBar()) messenger->removeCurrentSnackBar();
}

ProfileScreen* ProfileWindow::screen() const {
    if (!navigator || navigator->routes().isEmpty()) return nullptr;
    return qobject_cast<ProfileScreen*>(navigator->routes().first()->content());
}

bool ProfileWindow::snapshot(const QString& name) const {
    const QString dir = QStringLiteral(KV_SNAPSHOT_DIR);
    QDir().mkpath(dir);
    spin(std::chrono::milliseconds(50));
    return window->grab().save(QStringLiteral("%1/%2.png").arg(dir, name));
}

}  // namespace kv::test
