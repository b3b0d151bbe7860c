/*
 * Shows related titles as painted cards and tells a tap from a long press. setItems() fills the
 * model, and the delegate reads the same model by row when the strip asks it to paint. The event
 * filter watches the strip's viewport and runs the hold_ timer while the left button is down. When
 * the timer fires first, swallowRelease_ makes the row ignore the activation that follows, so one
 * press does not both ask for quick actions and open the title.
 */
#include "app/widgets/details/related_row.h"

#include <QMouseEvent>
#include <QPainter>

#include "app/utils/media_utils.h"
#include "app/widgets/posters/delegate_image_source.h"
#include "app/widgets/posters/poster_labels.h"
#include "app/widgets/posters/poster_painting.h"
#include "app/widgets/posters/section_header.h"
#include "toolkit/ui/lists/card_strip.h"
#include "toolkit/ui/theme/icons.h"
#include "toolkit/ui/theme/theme_manager.h"

namespace {
constexpr qreal kRadius = 12;
constexpr qreal kInset = 8;
constexpr int kCardGap = 12;
// Held this long, a press counts as a long press (the usual touch threshold).
constexpr int kLongPressMs = 500;
const QColor kStar(0xFFFFC107);
}  // namespace

RelatedCardDelegate::RelatedCardDelegate(const kv::ValueListModel<RelatedItem>& model,
                                         DelegateImageSource& images, QObject* parent)
    : kv::CardDelegate(parent), model_(model), images_(images) {}

QString RelatedCardDelegate::priceBadge(qint64 price) {
    return price == 0 ? QString() : QStringLiteral("Ksh %1").arg(price);
}

void RelatedCardDelegate::paintCard(QPainter& painter, const QRectF& rect, const QModelIndex& index,
                                    const kv::CardState& state) const {
    // The row is checked against the model before at() reads it, so an index past the end of a
    // shortened list paints nothing.
    if (!index.isValid() || index.row() >= model_.rowCount()) return;
    const RelatedItem& item = model_.at(index.row());
    const kv::Theme& theme = kv::currentTheme();
    // The image takes the top 200 pixels of the card. The constructor makes cards 264 high, which
    // leaves 64 for the two lines of text.
    const QRectF imageRect(rect.topLeft(), QSizeF(rect.width(), kImageHeight));
    const QString url =
        item.imagePath.isEmpty() ? QString() : MediaUtils::fullImagePath(item.imagePath);
    PosterPainting::paintImage(painter, imageRect, kRadius,
                               images_.image(url, imageRect.size().toSize(), index));
    if (state.hovered) {
        painter.save();
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255, 28));
        painter.drawRoundedRect(imageRect, kRadius, kRadius);
        painter.restore();
    }
    const QString badge = priceBadge(item.price);
    if (!badge.isEmpty()) {
        // The anchor moves 8 pixels left and 8 down from the image's corner, so the badge sits
        // inside the image.
        PosterPainting::paintBadge(painter, imageRect.topRight() + QPointF(-kInset, kInset),
                                   Qt::TopRightCorner, badge, theme.color(kv::ColorRole::primary),
                                   theme.color(kv::ColorRole::onPrimary));
    }
    PosterPainting::paintCircleIcon(painter, imageRect.center(), 44, QStringLiteral("play_arrow"),
                                    QColor(0, 0, 0, 140), Qt::white);

    QFont titleFont = theme.textStyle(kv::TextRole::titleSmall).font();
    titleFont.setWeight(QFont::DemiBold);
    const qreal titleHeight = PosterPainting::linesHeight(titleFont, 1);
    const QRectF titleRect(rect.left() + 2, imageRect.bottom() + 8, rect.width() - 4, titleHeight);
    PosterPainting::paintLines(painter, titleRect, item.title, titleFont,
                               theme.color(kv::ColorRole::onSurface), 1);

    const QFont factFont = theme.textStyle(kv::TextRole::bodySmall).font();
    const qreal lineHeight = PosterPainting::linesHeight(factFont, 1);
    const QRectF line(rect.left() + 2, titleRect.bottom() + 4, rect.width() - 4, lineHeight);
    const QColor muted = theme.color(kv::ColorRole::onSurfaceVariant);
    // Centres the 14 pixel icons on the text line: with a line height of 18 they start (18 - 14) /
    // 2 = 2 pixels below its top.
    const qreal iconTop = line.top() + (lineHeight - 14) / 2;
    kv::paintIcon(painter, QRectF(line.left(), iconTop, 14, 14), QStringLiteral("star"), kStar);
    painter.save();
    painter.setFont(factFont);
    painter.setPen(muted);
    const QString rating = PosterLabels::rating(item.rating);
    const qreal ratingWidth = QFontMetricsF(factFont).horizontalAdvance(rating);
    painter.drawText(QRectF(line.left() + 17, line.top(), ratingWidth + 2, lineHeight),
                     Qt::AlignLeft | Qt::AlignVCenter, rating);
    // The second fact follows the measured rating, not a fixed column. A rating 20 wide puts its
    // icon 17 + 20 + 12 = 49 pixels from the line's left, where 17 is the star's 14 plus a gap of
    // 3.
    const qreal detailLeft = line.left() + 17 + ratingWidth + 12;
    kv::paintIcon(painter, QRectF(detailLeft, iconTop, 14, 14), item.detailIcon, muted);
    // Gets what is left of the line. In a card 160 wide the line is 156, so with the icon at 49
    // the text has 156 - 49 - 17 = 90 pixels before it is elided.
    const QRectF detailRect(detailLeft + 17, line.top(), line.right() - detailLeft - 17,
                            lineHeight);
    painter.drawText(
        detailRect, Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetricsF(factFont).elidedText(item.detail, Qt::ElideRight, detailRect.width()));
    painter.restore();
}

// Members are initialised in the order the class declares them, so the model, the strip and the
// image source must stay declared before the delegate that is built from them.
RelatedRow::RelatedRow(kv::ImageStore& store, ItemAction onOpen, ItemAction onQuickActions,
                       QWidget* parent)
    : QWidget(parent),
      onOpen_(std::move(onOpen)),
      onQuickActions_(std::move(onQuickActions)),
      header_(new SectionHeader(QStringLiteral("More Like This"), {}, this)),
      strip_(new kv::CardStrip(this)),
      images_(new DelegateImageSource(store, strip_)),
      delegate_(new RelatedCardDelegate(model_, *images_, strip_)) {
    setObjectName(QStringLiteral("relatedRow"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    stackHeaderOverStrip(this, header_, strip_);
    delegate_->setGap(QSize(kCardGap, 0));
    // 280 - 16 = 264: the cards are 16 pixels lower than the strip that holds them.
    delegate_->setCardSize(QSize(kCardWidth, kRowHeight - 16));
    strip_->setStripHeight(kRowHeight);
    strip_->setItemDelegate(delegate_);
    strip_->setModel(&model_);
    connect(strip_, &kv::CardStrip::cardActivated, this, [this](const QModelIndex& index) {
        // Drops the activation that comes from releasing a long press, and resets the flag so that
        // the next tap opens its title.
        if (swallowRelease_) {
            swallowRelease_ = false;
            return;
        }
        open(index.row());
    });
    hold_.setSingleShot(true);
    hold_.setInterval(kLongPressMs);
    connect(&hold_, &QTimer::timeout, this, [this] {
        // Raised before the callback runs, so an activation that arrives while the callback is at
        // work is already ignored.
        swallowRelease_ = true;
        longPress(heldRow_);
    });
    // In a scroll area the mouse events go to the viewport, so a filter on the strip itself would
    // miss the presses.
    strip_->viewport()->installEventFilter(this);
    setVisible(false);
}

void RelatedRow::setItems(QList<RelatedItem> items) {
    model_.setItems(std::move(items));
    setVisible(!model_.items().isEmpty());
}

void RelatedRow::open(int row) {
    if (row < 0 || row >= model_.rowCount() || !onOpen_) return;
    const RelatedItem item = model_.at(row);  // opening may replace the list
    onOpen_(item);
}

void RelatedRow::longPress(int row) {
    // Takes -1 as well, which is what a right click beside the cards passes. Such a row, or an
    // empty callback, does nothing.
    if (row < 0 || row >= model_.rowCount() || !onQuickActions_) return;
    const RelatedItem item = model_.at(row);
    onQuickActions_(item);
}

bool RelatedRow::eventFilter(QObject* watched, QEvent* event) {
    if (watched != strip_->viewport()) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* press = static_cast<QMouseEvent*>(event);
            // indexAt() gives an invalid index, with row -1, where there is no card. The timer is
            // then not started.
            const int row = strip_->indexAt(press->position().toPoint()).row();
            if (press->button() == Qt::RightButton) {
                longPress(row);
                // Consumes the right click, so the strip does not handle it as a press of its own.
                // The other events are passed on after the bookkeeping.
                return true;
            }
            // A long press may end without an activation, for example when the pointer left the
            // card. Clearing the flag here keeps that old press from swallowing this one.
            swallowRelease_ = false;
            heldRow_ = row;
            if (row >= 0) hold_.start();
            break;
        }
        case QEvent::MouseButtonRelease:
        case QEvent::Leave:
            // A release after 300 ms stops the timer before its 500 ms are up, and the press stays
            // a tap. Leaving the viewport also cancels the hold.
            hold_.stop();
            break;
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}
