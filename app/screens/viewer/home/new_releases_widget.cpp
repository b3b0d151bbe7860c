#include "app/screens/viewer/home/new_releases_widget.h"

#include "app/constants/image_stores.h"
#include "app/widgets/posters/movie_poster_delegate.h"

NewReleasesWidget::NewReleasesWidget(QList<Movie> movies, MovieTap onTap,
                                     std::function<void()> onSeeAll, QWidget* parent)
    : MovieCarousel(CarouselKind::newReleases, QStringLiteral("New Releases"),
                    ImageStores::newReleasesCacheManager(), std::move(movies), std::move(onTap),
                    std::move(onSeeAll), parent) {
    delegate()->setNewBadge(true);
    moviesChanged();
}

void NewReleasesWidget::moviesChanged() {
    // A row without a parent is not shown here: that would open it as a window.
    if (movies().isEmpty()) {
        hide();
    } else if (isHidden() && parentWidget()) {
        show();
    }
}
