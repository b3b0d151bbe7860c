/*
 * Gives a carousel its card width, image height and strip height, from fixed sizes at 600 pixels
 * and wider and by calculation below that.
 */
#include "app/screens/viewer/home/carousel_sizes.h"

#include <cmath>

CarouselSize carouselSize(CarouselKind kind, int width) {
    switch (kind) {
        case CarouselKind::trending:
            if (width >= 1200) return {200, 280, 380};
            if (width >= 600) return {180, 250, 350};
            break;
        case CarouselKind::newReleases:
            if (width >= 1200) return {180, 250, 350};
            if (width >= 600) return {160, 230, 330};
            break;
        case CarouselKind::popularCollections:
            if (width >= 1200) return {240, 300, 400};
            if (width >= 600) return {200, 260, 360};
            break;
    }
    // Narrow windows size the cards from the width: a share of it, and a poster ratio.
    const bool collections = kind == CarouselKind::popularCollections;
    // A trending row 390 wide gives 136.5 and 204.75, rounded down to a card of 136 and an image
    // of 204, in a strip of 304.
    const double card = (collections ? 0.4 : 0.35) * width;
    const double image = (collections ? 1.3 : 1.5) * card;
    const int imageHeight = static_cast<int>(std::floor(image));
    return {static_cast<int>(std::floor(card)), imageHeight, imageHeight + 100};
}
