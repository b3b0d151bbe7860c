#pragma once

// The app's named routes and the one navigation step that every sign-in ends with.

#include <QString>
#include <memory>

#include "toolkit/ui/navigation/route.h"
#include "toolkit/ui/navigation/route_table.h"

class QWidget;

namespace AppRoutes {

// The 21 named routes, in their fixed order; built on first use, never changed.
[[nodiscard]] const kv::RouteTable& routes();

// The rule for a name the table does not hold: a name whose path is one of the three
// details routes (a query string after it) opens that screen with the request's settings
// unchanged. Null for everything else.
[[nodiscard]] std::unique_ptr<kv::Route> onGenerateRoute(const kv::RouteSettings& settings);

// The shells' pages that no named route opens.
enum class ShellPage { adminSupport, ownerAnalytics, ownerManagement, ownerSettings };
[[nodiscard]] std::unique_ptr<QWidget> buildShellPage(ShellPage page);

// The screen of the named route `name`, built without arguments; null for an unknown name.
[[nodiscard]] std::unique_ptr<QWidget> buildScreen(const QString& name);

// The login screen, as the route "/login-screen" and the role gate show it.
[[nodiscard]] std::unique_ptr<QWidget> makeLoginScreen();
// The role gate, as gotoAppGate shows it.
[[nodiscard]] std::unique_ptr<QWidget> makeAppGate();

// Replaces every route of `context`'s navigator, dialogs and sheets included, by the role
// gate, which becomes the only route. Nothing happens when the gate is alone already and
// would only show its login screen again for the same signed-in account, so that an
// automatic sign-in continuation cannot bring it back round without end.
void gotoAppGate(QWidget* context);

}  // namespace AppRoutes
