#pragma once

#include "app/screens/viewer/home/movie_carousel.h"

// "Trending Now": one card per trending movie with its price badge top-left. An empty list
// still shows the heading over an empty strip.
class TrendingCarouselWidget : public MovieCarousel {
    Q_OBJECT
public:
    TrendingCarouselWidget(QList<Movie> movies, MovieTap onTap, std::function<void()> onSeeAll,
                           QWidget* parent = nullptr);
};
