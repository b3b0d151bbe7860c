#pragma once

#include "app/gates/tab_shell.h"
#include "app/routes/app_routes.h"

// A tab showing the screen of a named route, so that the shells and the route table always
// build the same class.
inline TabShell::Tab routeTab(const char* icon, const char* label, const char* route) {
    return {{QString::fromLatin1(icon), QString::fromLatin1(label)},
            [name = QString::fromLatin1(route)] { return AppRoutes::buildScreen(name); }};
}

// A tab showing one of the shells' pages that no route opens.
inline TabShell::Tab pageTab(const char* icon, const char* label, AppRoutes::ShellPage page) {
    return {{QString::fromLatin1(icon), QString::fromLatin1(label)},
            [page] { return AppRoutes::buildShellPage(page); }};
}
