#pragma once

class QWidget;

// The player's system-UI requests on a desktop: immersive fills the screen with the
// window, edge-to-edge gives it back the state it had before (maximised stays maximised).
// Orientation requests have no desktop meaning and are not made.
namespace SystemUi {
void enterImmersive(QWidget* from);
void enterEdgeToEdge(QWidget* from);
}  // namespace SystemUi
