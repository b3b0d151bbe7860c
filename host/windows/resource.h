#pragma once

// The window class icon, and the group the shell shows for the program.
#define IDI_APP_ICON 101
