#pragma once

#include <QString>

// Prepares libmpv for the player and the duration probe: numbers in the C locale (which
// libmpv requires, and which QApplication changed). The library itself is opened when a
// player first needs it. Gives the libmpv client API version built against, "major.minor".
QString initMediaBackend();
