#include "app/widgets/uploads/dashboard_return.h"

#include "platform/async/async.h"
#include "toolkit/ui/navigation/navigator.h"
#include "toolkit/ui/navigation/route.h"

kv::Route* returnToUploadDashboard(QWidget* screen, const QVariant& result) {
    static const QString kDashboardRoute = QStringLiteral("/admin-upload-screen");
    kv::Navigator* navigator = kv::Navigator::of(screen);
    if (!navigator) return nullptr;
    const QList<kv::Route*> routes = navigator->routes();
    if (routes.size() >= 2 && routes[routes.size() - 2]->settings().name == kDashboardRoute)
        navigator->pop(result);
    else
        kv::detach(QStringLiteral("upload dashboard"),
                   navigator->pushReplacementNamed(kDashboardRoute, {}, result));
    // Either way the dashboard is on top now.
    return navigator->currentRoute();
}
