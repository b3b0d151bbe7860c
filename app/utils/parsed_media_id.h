#pragma once

#include <QString>
#include <optional>

// The parts of a media id, the parts joined by ":": a title's id alone, "<collection
// id>:<movie id>" for a movie of a collection, "<series id>:<season id>:<episode id>" for an
// episode.
struct ParsedMediaId {
    std::optional<QString> firstId{};
    std::optional<QString> secondId{};
    std::optional<QString> thirdId{};

    // "ParsedMediaId(firstId: a, secondId: null, thirdId: null)".
    [[nodiscard]] QString toString() const;

    // Splits at every ":"; parts after the third are ignored. "" gives firstId "" and two
    // absent parts; no text gives three absent parts. Never fails.
    [[nodiscard]] static ParsedMediaId parse(const std::optional<QString>& mediaId);
    // The non-empty ones of `first` and `second`, joined by ":".
    [[nodiscard]] static QString create(const QString& first, const QString& second);
};
