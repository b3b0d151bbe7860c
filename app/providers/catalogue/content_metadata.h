#pragma once

#include <QStringList>

// The catalogue metadata of one library section, as its manifest lists it.
struct ContentMetadata {
    QStringList genres{};
    QStringList artists{};  // DJ names

    // Both lists empty.
    [[nodiscard]] static ContentMetadata empty() { return {}; }
    bool operator==(const ContentMetadata&) const = default;
};
