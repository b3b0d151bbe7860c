/*
 * Describes four tabs to TabShell, which does the rest: three are given by route name, and Support
 * by a shell page.
 */
#include "app/gates/admin_gate.h"

#include "app/gates/shell_tabs.h"

AdminGate::AdminGate(QWidget* parent)
    : TabShell({routeTab("cloud_upload", "Upload", "/admin-upload-screen"),
                routeTab("analytics", "Analytics", "/analytics-insights-screen"),
                pageTab("support_agent", "Support", AppRoutes::ShellPage::adminSupport),
                routeTab("person", "Profile", "/profile-screen")},
               {.hasTVLayout = false, .followsWidth = true}, parent) {
    setObjectName(QStringLiteral("AdminGate"));
}
