#include "app/gates/owner_gate.h"

#include "app/gates/shell_tabs.h"
#include "app/screens/placeholders/admin_placeholders.h"

OwnerGate::OwnerGate(QWidget* parent)
    : TabShell({classTab<placeholder::owner::AnalyticsScreen>("analytics", "Analytics"),
                classTab<placeholder::ManagementScreen>("manage_accounts", "Management"),
                classTab<placeholder::SettingsScreen>("settings", "Settings")},
               {.hasTVLayout = false, .followsWidth = false}, parent) {
    setObjectName(QStringLiteral("OwnerGate"));
}
