#pragma once

#include <QWidget>
#include <memory>

namespace kv {

// Hands the app's root view to the running engine, which embeds it in the host's view
// and produces the first frame. Without a running engine (a test) the root is shown in
// a window of its own. Called once by the app's entry point.
void runApp(std::unique_ptr<QWidget> root);

// The root view handed to runApp, or null.
QWidget* rootView();

}  // namespace kv
