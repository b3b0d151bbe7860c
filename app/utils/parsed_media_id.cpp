/*
 * Splits a colon-joined media id into up to three optional parts, and builds an id from up to two.
 * Absent parts stay nullopt, which keeps them apart from parts that are present but empty.
 */
#include "app/utils/parsed_media_id.h"

#include <QStringList>

namespace {
QString orNull(const std::optional<QString>& part) {
    return part ? *part : QStringLiteral("null");
}
}  // namespace

QString ParsedMediaId::toString() const {
    return QStringLiteral("ParsedMediaId(firstId: %1, secondId: %2, thirdId: %3)")
        .arg(orNull(firstId), orNull(secondId), orNull(thirdId));
}

ParsedMediaId ParsedMediaId::parse(const std::optional<QString>& mediaId) {
    ParsedMediaId parsed;
    if (!mediaId) return parsed;
    const QStringList parts = mediaId->split(u':');
    // Splitting yields at least one piece even for empty text, so at(0) needs no size check.
    parsed.firstId = parts.at(0);
    if (parts.size() >= 2) parsed.secondId = parts.at(1);
    if (parts.size() >= 3) parsed.thirdId = parts.at(2);
    return parsed;
}

QString ParsedMediaId::create(const QString& first, const QString& second) {
    QStringList parts;
    // An empty part is dropped with its separator: "" and "b" give "b", which parse() reads back
    // as firstId.
    if (!first.isEmpty()) parts.append(first);
    if (!second.isEmpty()) parts.append(second);
    return parts.join(u':');
}
