#pragma once

#include <QString>

// Prepares libmpv for the player and the duration probe: numbers in the C locale (which
// libmpv requires, and which QApplication changed), then a check that the library loads.
// Gives libmpv's client API version as "major.minor".
QString initMediaBackend();
