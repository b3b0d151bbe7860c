#pragma once

#include "app/gates/tab_shell.h"

// The owner's shell: Analytics, Management, Settings, always over the bottom bar.
class OwnerGate : public TabShell {
    Q_OBJECT
public:
    explicit OwnerGate(QWidget* parent = nullptr);
};
