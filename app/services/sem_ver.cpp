/*
 * Turns version text into numbers and identifier lists, and ranks two such versions. parse() has
 * one anchored pattern reject malformed text before anything is converted, and compare() relies on
 * what that pattern ensures: no empty identifier, and no leading zero in a numeric one.
 */
#include "app/services/sem_ver.h"

#include <QRegularExpression>

namespace {

bool isNumeric(const QString& identifier) {
    for (QChar c : identifier)
        if (c < u'0' || c > u'9') return false;
    return true;
}

// The pattern sets no limit on digits, so 18446744073709551616, one past the largest quint64, is
// refused here instead of wrapping.
quint64 number(const QString& digits) {
    bool ok = false;
    const quint64 value = digits.toULongLong(&ok);
    if (!ok) throw SemVerError("version number out of range: " + digits.toStdString());
    return value;
}

}  // namespace

SemVer SemVer::parse(const QString& text) {
    // The grammar of semver.org, anchored at both ends.
    static const QRegularExpression kForm(QStringLiteral(
        R"(\A(0|[1-9]\d*)\.(0|[1-9]\d*)\.(0|[1-9]\d*))"
        R"((?:-((?:0|[1-9]\d*|\d*[a-zA-Z-][0-9a-zA-Z-]*)(?:\.(?:0|[1-9]\d*|\d*[a-zA-Z-][0-9a-zA-Z-]*))*))?)"
        R"((?:\+([0-9a-zA-Z-]+(?:\.[0-9a-zA-Z-]+)*))?\z)"));
    const auto match = kForm.match(text);
    if (!match.hasMatch())
        throw SemVerError("not a semantic version: \"" + text.toStdString() + "\"");
    SemVer version;
    version.major = number(match.captured(1));
    version.minor = number(match.captured(2));
    version.patch = number(match.captured(3));
    // An absent part leaves its list empty, and compare() takes an empty preRelease for a release.
    if (match.hasCaptured(4)) version.preRelease = match.captured(4).split(u'.');
    if (match.hasCaptured(5)) version.build = match.captured(5).split(u'.');
    return version;
}

std::strong_ordering SemVer::compare(const SemVer& other) const {
    if (auto c = major <=> other.major; c != 0) return c;
    if (auto c = minor <=> other.minor; c != 0) return c;
    if (auto c = patch <=> other.patch; c != 0) return c;
    // A release ranks above its pre-releases.
    if (preRelease.isEmpty() || other.preRelease.isEmpty())
        return preRelease.isEmpty() <=> other.preRelease.isEmpty();
    for (qsizetype i = 0; i < std::min(preRelease.size(), other.preRelease.size()); ++i) {
        const QString& a = preRelease[i];
        const QString& b = other.preRelease[i];
        const bool na = isNumeric(a), nb = isNumeric(b);
        std::strong_ordering c = std::strong_ordering::equal;
        if (na && nb) {
            // Without leading zeros the longer number is the larger: 9 < 10 by length, 10 < 11 by
            // text, with no conversion that could overflow.
            c = a.size() != b.size() ? a.size() <=> b.size() : QString::compare(a, b) <=> 0;
        } else if (na != nb) {
            c = na ? std::strong_ordering::less : std::strong_ordering::greater;
        } else {
            c = QString::compare(a, b, Qt::CaseSensitive) <=> 0;
        }
        if (c != 0) return c;
    }
    // With the shared identifiers equal, the longer list ranks higher: alpha < alpha.1.
    return preRelease.size() <=> other.preRelease.size();
}
