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
    window.reset();
    spin(std::chrono::milliseconds(20));  // deferred deletions
}

void ProfileWindow::open(QSize size) {
    window.reset();
    window = std::make_unique<QWidget>();
    window->resize(size);
    navigator = new Navigator(window.get());
    navigator->setGeometry(QRect(QPoint(), size));
    navigator->setRouteTable(RouteTable{
        {QStringLiteral("/profile-screen"),
         [](const RouteSettings&) { return std::make_unique<ProfileScreen>(); }},
    });
    messenger = new Messenger(window.get());
    messenger->setAnimationDuration(std::chrono::milliseconds(0));
    QObject::connect(messenger, &Messenger::snackBarShown, messenger, [this](int) {
        if (!messenger->currentSnackBar()) return;
        bars.append(messenger->currentSnackBar()->message());
        barColors.append(messenger->currentSnackBar()->bar().backgroundColor.value_or(QColor()));
    });
    window->show();
    navigator->setInitialRoute(QStringLiteral("/profile-screen"));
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
