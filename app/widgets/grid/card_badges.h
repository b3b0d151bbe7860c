#pragma once

#include <QColor>
#include <QString>
#include <optional>

// The price badge of the catalogue cards. First match wins: a price of 0 is "FREE", an
// owned title "Owned" (grid cards only), else "KES <price>". Movie grid cards show it to
// premium users too; series and collection cards and search rows hide it from them.
namespace CardBadges {

enum class Card { movieGrid, catalogueGrid, catalogueList };
enum class Tone { free, owned, price };

struct PriceBadge {
    QString text;
    Tone tone = Tone::price;
    bool operator==(const PriceBadge&) const = default;
};

[[nodiscard]] std::optional<PriceBadge> priceBadge(Card card, qint64 price, bool owned,
                                                   bool premium);

// The badge's fill: green, amber, or the theme's secondary colour.
[[nodiscard]] QColor toneColor(Tone tone);

// The content-rating badge's fill: "ge" green, "pg" blue, "r16" orange, "r18" red.
[[nodiscard]] QColor contentRatingColor(const QString& name);

}  // namespace CardBadges
