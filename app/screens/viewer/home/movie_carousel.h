#pragma once

#include <QList>
#include <QWidget>
#include <functional>

#include "app/models/posters/movie.h"
#include "app/screens/viewer/home/carousel_sizes.h"
#include "toolkit/ui/lists/value_list_model.h"

class DelegateImageSource;
class MoviePosterDelegate;
class SectionHeader;

namespace kv {
class CardStrip;
class ImageStore;
}  // namespace kv

// A heading with "See All" over a strip of movie poster cards sized by the row's width. The
// trending and new-releases rows are two looks of it.
class MovieCarousel : public QWidget {
    Q_OBJECT
public:
    using MovieTap = std::function<void(const Movie&)>;

    [[nodiscard]] SectionHeader* header() const { return header_; }
    [[nodiscard]] kv::CardStrip* strip() const { return strip_; }
    [[nodiscard]] MoviePosterDelegate* delegate() const { return delegate_; }
    [[nodiscard]] DelegateImageSource* images() const { return images_; }
    [[nodiscard]] const QList<Movie>& movies() const { return model_.items(); }

    void setMovies(QList<Movie> movies);
    // Price badges are left out for a premium user.
    void setShowPrices(bool shown);

protected:
    MovieCarousel(CarouselKind kind, const QString& title, kv::ImageStore& store,
                  QList<Movie> movies, MovieTap onTap, std::function<void()> onSeeAll,
                  QWidget* parent);

    void resizeEvent(QResizeEvent* event) override;
    virtual void moviesChanged() {}

private:
    void applyWidth(int width);

    CarouselKind kind_;
    MovieTap onTap_;
    kv::ValueListModel<Movie> model_;
    SectionHeader* header_;
    kv::CardStrip* strip_;
    DelegateImageSource* images_;
    MoviePosterDelegate* delegate_;
};
