#pragma once

#include "app/gates/tab_shell.h"
#include "app/routes/app_routes.h"

// A tab showing the screen of a named route, so that the shells and the route table always
// build the same class.
inline TabShell::Tab routeTab(const char* icon, const char* label, const char* route) {
    return {{QString::fromLatin1(icon), QString::fromLatin1(label)},
            [name = QString::fromLatin1(route)] { return AppRoutes::buildScreen(name); }};
}

template <typename Screen>
TabShell::Tab classTab(const char* icon, const char* label) {
    return {{QString::fromLatin1(icon), QString::fromLatin1(label)},
            [] { return std::make_unique<Screen>(); }};
}
