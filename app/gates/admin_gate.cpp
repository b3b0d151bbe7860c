#include "app/gates/admin_gate.h"

#include "app/gates/shell_tabs.h"
#include "app/screens/placeholders/admin_placeholders.h"

AdminGate::AdminGate(QWidget* parent)
    : TabShell({routeTab("cloud_upload", "Upload", "/admin-upload-screen"),
                routeTab("analytics", "Analytics", "/analytics-insights-screen"),
                classTab<placeholder::SupportScreen>("support_agent", "Support"),
                routeTab("person", "Profile", "/profile-screen")},
               {.hasTVLayout = false, .followsWidth = true}, parent) {
    setObjectName(QStringLiteral("AdminGate"));
}
