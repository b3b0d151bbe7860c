/*
 * Draws a grid cell either as a record's card, handed to the configured painter, or as a skeleton
 * built from one block and a column of bars. The model decides which: rows past its items are
 * placeholders. Row signals from the model drive a hold on the shared pulse, and each pulse change
 * repaints the placeholder cells of the attached view. The skeleton's shape is best set before
 * attaching, since setting it does not re-evaluate the hold.
 */
#include "app/widgets/grid/poster_grid_delegate.h"

#include <QAbstractItemView>
#include <QPainter>

#include "app/widgets/grid/poster_grid_model.h"
#include "toolkit/ui/controls/skeleton.h"
#include "toolkit/ui/lists/paint_cache.h"
#include "toolkit/ui/theme/theme_manager.h"

namespace {
constexpr qreal kRadius = 12;
constexpr qreal kBarHeight = 12;
constexpr qreal kBarGap = 10;
}  // namespace

PosterGridDelegate::PosterGridDelegate(const PosterGridModelBase& model, CardPainter painter,
                                       QObject* parent)
    : kv::CardDelegate(parent), model_(model), painter_(std::move(painter)) {}

PosterGridDelegate::~PosterGridDelegate() {
    // Gives back a hold still taken when the delegate goes while placeholders exist.
    if (holding_) kv::SkeletonPulse::shared().release();
}

void PosterGridDelegate::attach(QAbstractItemView* view) {
    view_ = view;
    const auto follow = [this] { updateHold(); };
    connect(&model_, &QAbstractItemModel::rowsInserted, this, follow);
    connect(&model_, &QAbstractItemModel::rowsRemoved, this, follow);
    connect(&model_, &QAbstractItemModel::modelReset, this, follow);
    connect(&kv::SkeletonPulse::shared(), &kv::SkeletonPulse::changed, this, [this] {
        // The pulse is shared, so it may change on behalf of another holder.
        if (holding_) repaintSkeletons();
    });
    // Placeholders already in the model send no signal, so they are counted here.
    updateHold();
}

void PosterGridDelegate::updateHold() {
    const bool hold = shape_.pulsing && model_.skeletonCount() > 0;
    // Acting only on a change keeps each hold matched by one release, however many row signals
    // arrive.
    if (hold == holding_) return;
    holding_ = hold;
    if (hold) {
        kv::SkeletonPulse::shared().hold();
    } else {
        kv::SkeletonPulse::shared().release();
    }
}

void PosterGridDelegate::repaintSkeletons() {
    if (!view_ || !view_->isVisible()) return;
    for (int row = model_.itemCount(); row < model_.rowCount(); ++row) {
        view_->update(model_.index(row, 0));
    }
}

void PosterGridDelegate::paintCard(QPainter& painter, const QRectF& rect, const QModelIndex& index,
                                   const kv::CardState& state) const {
    // The range check must come first: isSkeleton is true for every row past the items, so an
    // outdated row would otherwise be painted as a placeholder.
    if (!index.isValid() || index.row() >= model_.rowCount()) return;
    if (model_.isSkeleton(index.row())) {
        paintSkeleton(painter, rect);
        return;
    }
    if (painter_) painter_(painter, rect, CellContext{index, state, list_});
}

void PosterGridDelegate::prepareCell(QList<kv::PaintCache::Part>& parts, const QRect& cell,
                                     const QModelIndex& index, qreal dpr) const {
    if (!preparer_ || !index.isValid() || index.row() >= model_.itemCount()) return;
    preparer_(parts, QRectF(cardRect(cell)), index, list_, dpr);
}

void PosterGridDelegate::paintSkeleton(QPainter& painter, const QRectF& rect) const {
    const kv::Theme& theme = kv::currentTheme();
    // A static skeleton is drawn in the divider colour; a pulsing one in the on-surface
    // colour at the pulse's opacity.
    if (shape_.pulsing) {
        paintSkeletonShape(painter, rect,
                           kv::withOpacity(theme.color(kv::ColorRole::onSurface),
                                           kv::SkeletonPulse::shared().value() * 0.35));
        return;
    }
    // A static one looks the same every time: painted once per size, then drawn from the
    // cache (the skeleton body shows at every keystroke of a search).
    const QColor color = theme.color(kv::ColorRole::divider);
    // The key has to name whatever alters the picture besides its size: form, colour, block share
    // and bars. A new input to paintSkeletonShape belongs here too, or an old picture would be
    // reused.
    QString key = list_ ? QStringLiteral("skeleton/list/") : QStringLiteral("skeleton/grid/");
    key += QString::number(quint64(color.rgba64()), 36) + u'/' +
           kv::PaintCache::numberKey(list_ ? shape_.listBlockShare : shape_.gridBlockShare);
    for (const qreal share : shape_.bars) key += u'/' + kv::PaintCache::numberKey(share);
    kv::PaintCache::shared().drawInPlace(
        painter, rect, key,
        [&](QPainter& into, const QRectF& area) { paintSkeletonShape(into, area, color); });
}

void PosterGridDelegate::paintSkeletonShape(QPainter& painter, const QRectF& rect,
                                            const QColor& color) const {
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    QRectF block;
    QRectF barsArea;
    if (list_) {
        block = QRectF(rect.topLeft(), QSizeF(rect.width() * shape_.listBlockShare, rect.height()));
        // For a card 400 wide with a share of 0.3, the block is 120 wide and the bars start at
        // 136, with 264 left for them.
        barsArea = rect.adjusted(block.width() + 16, 12, 0, 0);
    } else {
        block = QRectF(rect.topLeft(), QSizeF(rect.width(), rect.height() * shape_.gridBlockShare));
        barsArea = rect.adjusted(0, block.height() + kBarGap, 0, 0);
    }
    painter.drawRoundedRect(block, kRadius, kRadius);
    qreal y = barsArea.top();
    for (const qreal share : shape_.bars) {
        // Bars that would cross the card's bottom are dropped. In a grid card 160 high with a 0.6
        // block, bars start at 106, 128 and 150; the third would end at 162, so two are drawn.
        if (y + kBarHeight > rect.bottom()) break;
        painter.drawRoundedRect(QRectF(barsArea.left(), y, barsArea.width() * share, kBarHeight), 4,
                                4);
        y += kBarHeight + kBarGap;
    }
    painter.restore();
}
