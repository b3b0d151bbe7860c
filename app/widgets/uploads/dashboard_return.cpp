#include "app/widgets/uploads/dashboard_return.h"

#include "platform/async/async.h"
#include "toolkit/ui/navigation/navigator.h"
#include "toolkit/ui/navigation/route.h"

kv::Route* returnToUploadDashboard(QWidget* screen, const QVariant& result) {
    static const QString kDashboardRoute = QStringLiteral("/admin-upload-screen");
    kv::Navigator* navigator = kv::Navigator::of(screen);
    if (!navigator) return nullptr;
    const QList<kv::Route*> routes = navigator->routes();
    // The dashboard opened the screen over its own route or its shell's: back to it as it
    // was, side navigation and all.
    if (routes.size() >= 2)
        navigator->pop(result);
    else
        kv::detach(QStringLiteral("upload dashboard"),
                   navigator->pushReplacementNamed(kDashboardRoute, {}, result));
    // Either way the dashboard is on top now.
    return navigator->currentRoute();
}
