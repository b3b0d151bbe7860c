/*
 * Fills a TabShell with three shell pages; with followsWidth off, chooseLayout returns the small
 * layout before it looks at the TV flag or the width.
 */
#include "app/gates/owner_gate.h"

#include "app/gates/shell_tabs.h"

OwnerGate::OwnerGate(QWidget* parent)
    : TabShell({pageTab("analytics", "Analytics", AppRoutes::ShellPage::ownerAnalytics),
                pageTab("manage_accounts", "Management", AppRoutes::ShellPage::ownerManagement),
                pageTab("settings", "Settings", AppRoutes::ShellPage::ownerSettings)},
               {.hasTVLayout = false, .followsWidth = false}, parent) {
    setObjectName(QStringLiteral("OwnerGate"));
}
