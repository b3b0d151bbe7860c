#pragma once

// Versions in strict Semantic Versioning 2.0.0 form ("1.0.2-beta.1+5"): three numbers
// without leading zeros, optional pre-release and build identifiers. Precedence ignores
// the build metadata.

#include <QString>
#include <QStringList>
#include <compare>
#include <stdexcept>

class SemVerError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

struct SemVer {
    quint64 major = 0;
    quint64 minor = 0;
    quint64 patch = 0;
    QStringList preRelease;
    QStringList build;

    // Throws SemVerError for anything but the strict form ("v1", "1.0", "01.0.0", "").
    [[nodiscard]] static SemVer parse(const QString& text);

    // Precedence, build metadata left out.
    [[nodiscard]] std::strong_ordering compare(const SemVer& other) const;
    bool operator<(const SemVer& other) const { return compare(other) < 0; }
    bool operator>(const SemVer& other) const { return compare(other) > 0; }
};
