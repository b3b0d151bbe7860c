/*
 * Shows a season's episodes as painted cards of fixed height and turns mouse input on them into
 * button clicks and reorder requests. Drawing, button hit tests, tooltips and the drop line all
 * work from cardRect and buttonRect, so what is seen and what reacts stay aligned. A press records
 * a row and perhaps a button, a move may turn it into a drag, and the release reports the outcome
 * by signal. The view does not reorder its own rows; changed data comes back through setEpisodes
 * or updateEpisode.
 */
#include "app/screens/admin/series_upload/episode_list_view.h"

#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include "app/screens/admin/series_upload/series_dialogs.h"
#include "toolkit/ui/theme/icons.h"
#include "toolkit/ui/theme/theme_manager.h"

namespace series_upload {

namespace {

constexpr int kCircle = 40;
constexpr int kButton = 32;

// Keeps in step with tooltipOf: an episode with a video path gets the swap icon and "Change
// Video", one without gets the upload icon and "Upload Video".
QString iconOf(const EpisodeData& episode, EpisodeListView::Button button) {
    switch (button) {
        case EpisodeListView::Button::video:
            return episode.hasVideo() ? QStringLiteral("swap_horiz") : QStringLiteral("upload");
        case EpisodeListView::Button::edit:
            return QStringLiteral("edit");
        case EpisodeListView::Button::remove:
            return QStringLiteral("delete");
    }
    return {};
}

}  // namespace

EpisodeListView::EpisodeListView(QWidget* parent) : QListView(parent) {
    setModel(&model_);
    // The delegate draws at cardRect, not at the rectangle Qt offers it. Its size hint and the
    // zero spacing must therefore keep Qt's rows on the same 72-pixel pitch, or indexAt and
    // cardRect would name different rows.
    setItemDelegate(new EpisodeCardDelegate(this));
    setSpacing(0);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void EpisodeListView::setEpisodes(QList<EpisodeData> episodes) {
    // The model is filled first because sizeHint counts its items. Three episodes fix the height
    // at 3 * 72 = 216 pixels, and an empty list at 0.
    model_.setItems(std::move(episodes));
    setFixedHeight(sizeHint().height());
    updateGeometry();
}

// Edits a copy of the list and hands it back with the id as the key for matching items. An unknown
// id leaves the copy as it was. The row count cannot change here, so the fixed height is left
// alone.
void EpisodeListView::updateEpisode(const EpisodeData& episode) {
    QList<EpisodeData> episodes = model_.items();
    for (EpisodeData& shown : episodes) {
        if (shown.id == episode.id) shown = episode;
    }
    model_.updateItems(std::move(episodes), [](const EpisodeData& e) { return e.id; });
}

QSize EpisodeListView::sizeHint() const {
    return {200, int(model_.items().size()) * (kRowHeight + kGap)};
}

QRect EpisodeListView::cardRect(int row) const {
    return {0, row * (kRowHeight + kGap) - verticalOffset(), viewport()->width(), kRowHeight};
}

// Counts slots from the right edge, so remove is slot 0 and video is slot 2. In a viewport 400
// wide the card's right() is 399: remove spans x 360 to 391, edit 324 to 355 and video 288 to 319.
// The + 1 is needed because QRect's right() is the last pixel inside.
QRect EpisodeListView::buttonRect(int row, Button button) const {
    const QRect card = cardRect(row);
    const int slot = 2 - int(button);  // video, edit, delete from left to right
    const int right = card.right() - 8 - slot * (kButton + 4);
    return {right - kButton + 1, card.center().y() - kButton / 2, kButton, kButton};
}

QString EpisodeListView::tooltipOf(const EpisodeData& episode, Button button) {
    switch (button) {
        case Button::video:
            return episode.hasVideo() ? QStringLiteral("Change Video")
                                      : QStringLiteral("Upload Video");
        case Button::edit:
            return QStringLiteral("Edit Episode");
        case Button::remove:
            return QStringLiteral("Delete Episode");
    }
    return {};
}

// The 4-pixel gaps between buttons give nullopt, so a press there counts as a press on the card
// and can start a drag.
std::optional<std::pair<int, EpisodeListView::Button>> EpisodeListView::buttonAt(
    const QPoint& pos) const {
    for (int row = 0; row < int(model_.items().size()); ++row) {
        for (Button b : {Button::video, Button::edit, Button::remove}) {
            if (buttonRect(row, b).contains(pos)) return std::pair{row, b};
        }
    }
    return std::nullopt;
}

// The row whose upper half holds y is the one to insert before. With three unscrolled rows the
// centres lie at 31, 103 and 175, so y = 110 gives 2 and y = 200 gives 3, the end.
int EpisodeListView::dropPosition(int y) const {
    const int count = int(model_.items().size());
    for (int row = 0; row < count; ++row) {
        if (y < cardRect(row).center().y()) return row;
    }
    return count;
}

// Replaces QListView's own press handling instead of extending it. Buttons are tested before the
// card beneath them, so a press on one sets pressButton_ and cannot become a drag. pressRow_ stays
// -1 when nothing was hit, which makes the later move and release do nothing.
void EpisodeListView::mousePressEvent(QMouseEvent* event) {
    pressPos_ = event->position().toPoint();
    dragging_ = false;
    pressButton_.reset();
    pressRow_ = -1;
    if (auto hit = buttonAt(pressPos_)) {
        pressRow_ = hit->first;
        pressButton_ = hit->second;
    } else if (const QModelIndex index = indexAt(pressPos_); index.isValid()) {
        pressRow_ = index.row();
    }
    event->accept();
}

void EpisodeListView::mouseMoveEvent(QMouseEvent* event) {
    if (pressRow_ < 0 || pressButton_ || !(event->buttons() & Qt::LeftButton)) return;
    const QPoint pos = event->position().toPoint();
    // Small movements below the platform's drag distance still count as a click. Once set,
    // dragging_ holds until the release, even if the pointer returns to where it started.
    if (!dragging_ && (pos - pressPos_).manhattanLength() >= QApplication::startDragDistance())
        dragging_ = true;
    if (dragging_) {
        dropY_ = pos.y();
        viewport()->update();
    }
}

void EpisodeListView::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    // The press state is copied out and cleared before a signal goes out, so a slot that replaces
    // the episodes or opens a dialog finds the view at rest. The repaint removes the drop line.
    const int row = pressRow_;
    const bool dragged = dragging_;
    const std::optional<Button> pressed = pressButton_;
    pressRow_ = -1;
    dragging_ = false;
    pressButton_.reset();
    viewport()->update();
    // The list may have been replaced by a shorter one while the mouse was down, so the row is
    // checked again before it is used.
    if (row < 0 || row >= int(model_.items().size())) return;
    if (dragged) {
        const int to = dropPosition(pos.y());
        // Dropping before itself or before its next neighbour leaves a card where it is. For row 1
        // these are positions 1 and 2, and no request is sent.
        if (to != row && to != row + 1) emit reorderRequested(row, to);
        return;
    }
    // A click counts only if the pointer is released over the same button it was pressed on.
    if (pressed && buttonRect(row, *pressed).contains(pos))
        emit buttonClicked(model_.at(row).id, *pressed);
}

bool EpisodeListView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (auto hit = buttonAt(help->pos())) {
            QToolTip::showText(help->globalPos(), tooltipOf(model_.at(hit->first), hit->second),
                               viewport());
        } else {
            QToolTip::hideText();
        }
        // Returning true keeps the base class from handling the tooltip event a second time.
        return true;
    }
    return QListView::viewportEvent(event);
}

void EpisodeListView::paintEvent(QPaintEvent* event) {
    // The cards are painted first so that the drop line lies on top of them.
    QListView::paintEvent(event);
    if (!dragging_) return;
    // The drop line between the cards where the dragged one would land.
    const int to = dropPosition(dropY_);
    // The line sits in the middle of a gap: before row 1 it is at 72 - 4 = 68. The end position
    // has no card of its own, so it is measured from the bottom of the last one.
    const int y = to < int(model_.items().size()) ? cardRect(to).top() - kGap / 2
                                                  : cardRect(to - 1).bottom() + kGap / 2;
    QPainter painter(viewport());
    painter.setPen(QPen(kv::currentTheme().color(kv::ColorRole::primary), 2));
    painter.drawLine(0, y, viewport()->width(), y);
}

EpisodeCardDelegate::EpisodeCardDelegate(EpisodeListView* view)
    : QStyledItemDelegate(view), view_(view) {}

QSize EpisodeCardDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    return {200, EpisodeListView::kRowHeight + EpisodeListView::kGap};
}

void EpisodeCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem&,
                                const QModelIndex& index) const {
    const kv::Theme& theme = kv::currentTheme();
    const EpisodeData& episode = view_->episodes().at(index.row());
    // The row's 72 pixels include the gap, while cardRect covers only the upper 64, which leaves
    // the space between cards unpainted.
    const QRect card = view_->cardRect(index.row());
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(theme.color(kv::ColorRole::divider), 1));
    painter->setBrush(theme.color(kv::ColorRole::card));
    // The half-pixel inset puts the one-pixel border on whole pixels, so antialiasing does not
    // blur it.
    painter->drawRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);

    const QRect circle(card.left() + 12, card.center().y() - kCircle / 2, kCircle, kCircle);
    painter->setPen(Qt::NoPen);
    painter->setBrush(
        theme.color(episode.hasVideo() ? kv::ColorRole::primary : kv::ColorRole::outline));
    painter->drawEllipse(circle);
    QFont bold = theme.textStyle(kv::TextRole::titleSmall).font();
    painter->setFont(bold);
    painter->setPen(
        theme.color(episode.hasVideo() ? kv::ColorRole::onPrimary : kv::ColorRole::onSurface));
    painter->drawText(circle, Qt::AlignCenter, QString::number(episode.episodeNumber));

    const int textLeft = circle.right() + 12;
    // The text column ends 8 pixels before the video button. In a card 400 wide it starts at x =
    // 63 and gets 280 - 63 = 217 pixels, and a longer title is elided to that width.
    const int textRight = view_->buttonRect(index.row(), EpisodeListView::Button::video).left() - 8;
    const QRect titleRect(textLeft, card.top() + 10, textRight - textLeft, 22);
    painter->setPen(theme.color(kv::ColorRole::onSurface));
    painter->drawText(
        titleRect, Qt::AlignLeft | Qt::AlignVCenter,
        painter->fontMetrics().elidedText(episode.title, Qt::ElideRight, titleRect.width()));

    const QRect below(textLeft, titleRect.bottom() + 4, titleRect.width(), 18);
    QFont small = theme.textStyle(kv::TextRole::bodySmall).font();
    painter->setFont(small);
    // Progress wins over the ready mark, since an episode being sent has a video path too. With
    // neither, the space under the title stays empty.
    if (episode.progress) {
        const double fraction = std::clamp(episode.progress->progress, 0.0, 1.0);
        const QRect bar(below.left(), below.top(), below.width(), 4);
        painter->setPen(Qt::NoPen);
        painter->setBrush(theme.color(kv::ColorRole::outlineVariant));
        painter->drawRoundedRect(bar, 2, 2);
        painter->setBrush(theme.color(kv::ColorRole::primary));
        painter->drawRoundedRect(QRect(bar.topLeft(), QSize(int(bar.width() * fraction), 4)), 2, 2);
        painter->setPen(theme.color(kv::ColorRole::onSurfaceVariant));
        const QRect line(below.left(), bar.bottom() + 2, below.width(), 14);
        painter->drawText(line, Qt::AlignLeft | Qt::AlignVCenter, episode.progress->speedLabel());
        // The percentage is cut, not rounded, so 0.999 still reads 99% and 100% appears only at a
        // full fraction.
        painter->drawText(line, Qt::AlignRight | Qt::AlignVCenter,
                          QStringLiteral("%1%").arg(int(fraction * 100)));
    } else if (episode.hasVideo()) {
        kv::paintIcon(*painter, QRectF(below.left(), below.top() + 1, 16, 16),
                      QStringLiteral("check_circle"), kGreen);
        painter->setPen(kGreen);
        painter->drawText(below.adjusted(20, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                          QStringLiteral("Video Ready"));
    }

    for (auto b : {EpisodeListView::Button::video, EpisodeListView::Button::edit,
                   EpisodeListView::Button::remove}) {
        const QRect r = view_->buttonRect(index.row(), b);
        const QColor color = b == EpisodeListView::Button::remove
                                 ? theme.color(kv::ColorRole::error)
                                 : theme.color(kv::ColorRole::onSurfaceVariant);
        // The icon is 20 pixels wide inside a 32-pixel button; the whole button reacts to clicks.
        kv::paintIcon(*painter, QRectF(r).adjusted(6, 6, -6, -6), iconOf(episode, b), color);
    }
    painter->restore();
}

}  // namespace series_upload
