/*
 * Builds a centred text label and passes its ownership to the caller.
 */
#include "app/core/placeholder_root.h"

#include <QLabel>

std::unique_ptr<QWidget> makePlaceholderRoot() {
    auto root = std::make_unique<QLabel>(QStringLiteral("Korvane"));
    root->setAlignment(Qt::AlignCenter);
    return root;
}
