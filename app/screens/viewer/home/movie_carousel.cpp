/*
 * Shows movies as a strip of poster cards under a heading and hands a tapped card's movie to the
 * caller. The model holds the list, and the delegate gets that model and an image source over the
 * given store. Sizes come from the width, first in the constructor and then whenever a resize
 * changes it.
 */
#include "app/screens/viewer/home/movie_carousel.h"

#include <QResizeEvent>
#include <QVBoxLayout>

#include "app/widgets/posters/delegate_image_source.h"
#include "app/widgets/posters/movie_poster_delegate.h"
#include "app/widgets/posters/section_header.h"
#include "toolkit/ui/lists/card_strip.h"

namespace {
constexpr int kCardGap = 12;
}  // namespace

MovieCarousel::MovieCarousel(CarouselKind kind, const QString& title, kv::ImageStore& store,
                             QList<Movie> movies, MovieTap onTap, std::function<void()> onSeeAll,
                             QWidget* parent)
    : QWidget(parent),
      kind_(kind),
      onTap_(std::move(onTap)),
      header_(new SectionHeader(title, std::move(onSeeAll), this)),
      strip_(new kv::CardStrip(this)),
      images_(new DelegateImageSource(store, strip_)),
      delegate_(new MoviePosterDelegate(model_, *images_, strip_)) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    stackHeaderOverStrip(this, header_, strip_);

    delegate_->setGap(QSize(kCardGap, 0));
    strip_->setItemDelegate(delegate_);
    strip_->setModel(&model_);
    connect(strip_, &kv::CardStrip::cardActivated, this, [this](const QModelIndex& index) {
        if (!onTap_ || index.row() >= model_.rowCount()) return;
        const Movie movie = model_.at(index.row());  // the tap may replace the list
        onTap_(movie);
    });
    // A virtual call here would not reach a subclass's override, so a subclass that needs
    // moviesChanged() for its first list calls it in its own constructor.
    model_.setItems(std::move(movies));
    applyWidth(width());
}

void MovieCarousel::setMovies(QList<Movie> movies) {
    model_.setItems(std::move(movies));
    // Comes after the model has the new list, because an override may read movies() to hide or
    // show the row.
    moviesChanged();
}

void MovieCarousel::setShowPrices(bool shown) {
    if (delegate_->showsPrices() == shown) return;
    delegate_->setShowPrices(shown);
    strip_->viewport()->update();
}

void MovieCarousel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Sizes depend on the width alone, so a height-only resize lays nothing out again.
    if (event->size().width() != event->oldSize().width()) applyWidth(event->size().width());
}

void MovieCarousel::applyWidth(int width) {
    const CarouselSize size = carouselSize(kind_, width);
    delegate_->setImageHeight(size.imageHeight);
    delegate_->setCardSize(QSize(size.cardWidth, size.stripHeight));
    strip_->setStripHeight(size.stripHeight);
    strip_->doItemsLayout();
    strip_->viewport()->update();
}
