/*
 * Configures the shared movie carousel with the trending kind, heading and image cache, and passes
 * the movies and callbacks on to it unchanged.
 */
#include "app/screens/viewer/home/trending_carousel_widget.h"

#include "app/constants/image_stores.h"

TrendingCarouselWidget::TrendingCarouselWidget(QList<Movie> movies, MovieTap onTap,
                                               std::function<void()> onSeeAll, QWidget* parent)
    : MovieCarousel(CarouselKind::trending, QStringLiteral("Trending Now"),
                    ImageStores::trendingCacheManager(), std::move(movies), std::move(onTap),
                    std::move(onSeeAll), parent) {}
