#include <QLabel>
#include <memory>

#include "toolkit/engine/run_app.h"

// The engine runs this once on the UI thread with the program's arguments.
extern "C" void korvane_main(int, const char* const*) {
    auto root = std::make_unique<QLabel>(QStringLiteral("Korvane"));
    root->setAlignment(Qt::AlignCenter);
    kv::runApp(std::move(root));
}
