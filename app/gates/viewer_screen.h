#pragma once

#include "app/gates/tab_shell.h"

// The viewer's shell: Home, Movies, Series, Collections.
class ViewerScreen : public TabShell {
    Q_OBJECT
public:
    explicit ViewerScreen(QWidget* parent = nullptr);
};
