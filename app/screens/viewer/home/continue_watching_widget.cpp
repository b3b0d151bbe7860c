/*
 * Builds the row from a header and a card strip and keeps it in step with its list of views. The
 * strip shows model_ through the delegate, and an activated card is turned back into its view and
 * passed to the tap callback. The constructor fills the model through setViews(), so the rule for
 * hiding an empty row holds from the start.
 */
#include "app/screens/viewer/home/continue_watching_widget.h"

#include <QVBoxLayout>

#include "app/constants/image_stores.h"
#include "app/screens/viewer/home/continue_watching_delegate.h"
#include "app/widgets/posters/delegate_image_source.h"
#include "app/widgets/posters/section_header.h"
#include "toolkit/ui/lists/card_strip.h"

ContinueWatchingWidget::ContinueWatchingWidget(QList<MediaViewModel> views, ViewTap onTap,
                                               QWidget* parent)
    : QWidget(parent),
      onTap_(std::move(onTap)),
      header_(new SectionHeader(QStringLiteral("Continue Watching"), {}, this)),
      strip_(new kv::CardStrip(this)),
      images_(new DelegateImageSource(ImageStores::continueWatchingCacheManager(), strip_)),
      delegate_(new ContinueWatchingDelegate(model_, *images_, strip_)) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    stackHeaderOverStrip(this, header_, strip_);

    delegate_->setGap(QSize(12, 0));
    strip_->setItemDelegate(delegate_);
    strip_->setModel(&model_);
    strip_->setStripHeight(ContinueWatchingDelegate::kCardHeight);
    connect(strip_, &kv::CardStrip::cardActivated, this, [this](const QModelIndex& index) {
        if (!onTap_ || index.row() >= model_.rowCount()) return;
        // Taken by value, because the callback may lead to setViews(), which replaces the items a
        // reference would point into.
        const MediaViewModel view = model_.at(index.row());
        onTap_(view);
    });
    setViews(std::move(views));
}

void ContinueWatchingWidget::setViews(QList<MediaViewModel> views) {
    model_.setItems(std::move(views));
    // A row without a parent is not shown here: that would open it as a window.
    if (model_.rowCount() == 0) {
        hide();
    } else if (isHidden() && parentWidget()) {
        show();
    }
}
