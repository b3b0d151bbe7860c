#pragma once

#include "app/screens/viewer/home/movie_carousel.h"

// "New Releases": cards with "NEW" top-left on movies created 7 or fewer whole days ago and
// the price badge top-right. With no movies the row is hidden.
class NewReleasesWidget : public MovieCarousel {
    Q_OBJECT
public:
    NewReleasesWidget(QList<Movie> movies, MovieTap onTap, std::function<void()> onSeeAll,
                      QWidget* parent = nullptr);

protected:
    void moviesChanged() override;
};
