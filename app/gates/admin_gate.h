#pragma once

#include "app/gates/tab_shell.h"

// The shell of the dj and admin roles: Upload, Analytics, Support, Profile. It has no TV
// layout.
class AdminGate : public TabShell {
    Q_OBJECT
public:
    explicit AdminGate(QWidget* parent = nullptr);
};
