/*
 * Shows collections as a strip of cards under a heading and hands a tapped card's collection to
 * the caller. The model owns the list; the delegate is given that model and an image source over
 * the popular collections store. Each change of width recomputes the card, image and strip sizes
 * together, while a new list keeps the current sizes.
 */
#include "app/screens/viewer/home/popular_collections_widget.h"

#include <QResizeEvent>
#include <QVBoxLayout>

#include "app/constants/image_stores.h"
#include "app/screens/viewer/home/carousel_sizes.h"
#include "app/widgets/posters/collection_card_delegate.h"
#include "app/widgets/posters/delegate_image_source.h"
#include "app/widgets/posters/section_header.h"
#include "toolkit/ui/lists/card_strip.h"

PopularCollectionsWidget::PopularCollectionsWidget(QList<Collection> collections,
                                                   CollectionTap onTap,
                                                   std::function<void()> onSeeAll, QWidget* parent)
    : QWidget(parent),
      onTap_(std::move(onTap)),
      header_(
          new SectionHeader(QStringLiteral("Popular DJ Collections"), std::move(onSeeAll), this)),
      strip_(new kv::CardStrip(this)),
      images_(new DelegateImageSource(ImageStores::popularCollectionsCacheManager(), strip_)),
      delegate_(new CollectionCardDelegate(model_, *images_, strip_)) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    stackHeaderOverStrip(this, header_, strip_);

    delegate_->setGap(QSize(12, 0));
    strip_->setItemDelegate(delegate_);
    strip_->setModel(&model_);
    connect(strip_, &kv::CardStrip::cardActivated, this, [this](const QModelIndex& index) {
        // Calling an empty std::function throws, so a row built without a callback ignores taps.
        if (!onTap_ || index.row() >= model_.rowCount()) return;
        // A copy, since the callback may call setCollections() and a reference into the old list
        // would then dangle.
        const Collection collection = model_.at(index.row());
        onTap_(collection);
    });
    model_.setItems(std::move(collections));
    applyWidth(width());
}

void PopularCollectionsWidget::setCollections(QList<Collection> collections) {
    model_.setItems(std::move(collections));
}

void PopularCollectionsWidget::setShowPrices(bool shown) {
    if (delegate_->showsPrices() == shown) return;
    delegate_->setShowPrices(shown);
    // An item view paints its cards on the viewport, so that is the widget to repaint.
    strip_->viewport()->update();
}

void PopularCollectionsWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The event sent on first show has an old width of -1, so it gets through and the sizes match
    // the real width.
    if (event->size().width() != event->oldSize().width()) applyWidth(event->size().width());
}

void PopularCollectionsWidget::applyWidth(int width) {
    const CarouselSize size = carouselSize(CarouselKind::popularCollections, width);
    delegate_->setImageHeight(size.imageHeight);
    delegate_->setCardSize(QSize(size.cardWidth, size.stripHeight));
    strip_->setStripHeight(size.stripHeight);
    // Must follow the setters above, so that the cards are placed by the new sizes.
    strip_->doItemsLayout();
    strip_->viewport()->update();
}
