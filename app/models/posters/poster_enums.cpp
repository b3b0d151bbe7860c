/*
 * Maps a video quality to its short display label through a table indexed by the enum value.
 */
#include "app/models/posters/poster_enums.h"

QString displayLabel(VideoQuality quality) {
    // The order must match VideoQuality: fullHd_1080p has index 6 and gives "FHD", while indexes 0
    // and 1 both give "LD".
    static constexpr std::array<const char*, 10> kLabels{"LD", "LD",  "SD", "SD", "SD+",
                                                         "HD", "FHD", "2K", "4K", "8K"};
    return QLatin1StringView(kLabels[static_cast<size_t>(enumIndex(quality))]);
}
