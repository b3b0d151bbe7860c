#pragma once

// The card sizes of the home screen's carousels, by the width available to the row.
enum class CarouselKind { trending, newReleases, popularCollections };

struct CarouselSize {
    int cardWidth = 0;
    int imageHeight = 0;
    int stripHeight = 0;
};

[[nodiscard]] CarouselSize carouselSize(CarouselKind kind, int width);
