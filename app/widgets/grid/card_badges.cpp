/*
 * Chooses the text and fill of the badges on catalogue cards from plain values, reading the theme
 * just for the price tone.
 */
#include "app/widgets/grid/card_badges.h"

#include "toolkit/ui/theme/theme_manager.h"

namespace CardBadges {

std::optional<PriceBadge> priceBadge(Card card, qint64 price, bool owned, bool premium) {
    // Tested before the price, so a premium user sees no badge on a series card even when it is
    // free.
    if (premium && card != Card::movieGrid) return std::nullopt;
    if (price == 0) return PriceBadge{QStringLiteral("FREE"), Tone::free};
    if (owned && card != Card::catalogueList)
        return PriceBadge{QStringLiteral("Owned"), Tone::owned};
    return PriceBadge{QStringLiteral("KES %1").arg(price), Tone::price};
}

QColor toneColor(Tone tone) {
    switch (tone) {
        case Tone::free:
            return QColor(0xFF2E7D32);
        case Tone::owned:
            return QColor(0xFFFFA000);
        case Tone::price:
            // The price tone leaves the switch for the theme's colour below.
            break;
    }
    return kv::currentTheme().color(kv::ColorRole::secondary);
}

QColor contentRatingColor(const QString& name) {
    if (name == QLatin1String("ge")) return QColor(0xFF2E7D32);
    if (name == QLatin1String("pg")) return QColor(0xFF1565C0);
    if (name == QLatin1String("r16")) return QColor(0xFFEF6C00);
    // Any other name is red too, not just "r18".
    return QColor(0xFFC62828);
}

}  // namespace CardBadges
