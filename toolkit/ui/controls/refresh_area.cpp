/*
 * Turns pulls on the content into one run of the registered actions, shown by a puck that slides
 * in from the top edge. The event filter measures drags and wheel steps and hands the distance to
 * setPull(), which moves the puck and fills its ring. At triggerDistance, or on F5, trigger()
 * starts refresh(), which spins the ring until the actions have ended. While refreshing_ is set,
 * further pulls start nothing and setPull() leaves the puck alone.
 */
#include "toolkit/ui/controls/refresh_area.h"

#include <QAbstractScrollArea>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "platform/async/async.h"
#include "platform/log/log.h"
#include "toolkit/ui/theme/theme_manager.h"

namespace kv {

namespace {

// Pixels a press must move down before it counts as a pull; up to that, moves still reach the
// content, so a slightly shaky click stays a click.
constexpr int kDragSlop = 8;

// The round card that carries the ring.
class Puck : public QWidget {
public:
    Puck(const RefreshAreaStyle& style, QWidget* parent) : QWidget(parent), style_(style) {
        // The 4 px margin on each side leaves room for the shadow: a 40 px circle spans 4 to 44 in
        // a 48 px widget, and its shadow, 1.5 px lower, ends at 45.5.
        setFixedSize(style.puckDiameter + 8, style.puckDiameter + 8);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const QRectF circle(4, 4, style_.puckDiameter, style_.puckDiameter);
        painter.setBrush(style_.puckShadow.resolve());
        painter.drawEllipse(circle.translated(0, 1.5));
        painter.setBrush(style_.puck.resolve());
        painter.drawEllipse(circle);
    }

private:
    RefreshAreaStyle style_;
};

}  // namespace

RefreshArea::RefreshArea(const RefreshAreaStyle& style, QWidget* parent)
    : QWidget(parent), style_(style) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    indicator_ = new Puck(style_, this);
    ring_ = new ProgressRing(style_.ring, indicator_);
    ring_->move((indicator_->width() - ring_->width()) / 2,
                (indicator_->height() - ring_->height()) / 2);
    indicator_->hide();
    auto* shortcut = new QShortcut(QKeySequence(Qt::Key_F5), this);
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, this, &RefreshArea::trigger);
    wheelGap_.setSingleShot(true);
    wheelGap_.setInterval(style_.wheelGestureGapMs);
    // The wheel series has ended, so the next step starts from zero. A held mouse button owns the
    // pull, which is then left as it is.
    connect(&wheelGap_, &QTimer::timeout, this, [this] {
        wheelPull_ = 0;
        wheelFired_ = false;
        if (!pressed_) setPull(0);
    });
}

void RefreshArea::setContent(QWidget* content) {
    if (watched_) watched_->removeEventFilter(this);
    if (content_) delete content_.data();
    content_ = content;
    if (!content) return;
    layout()->addWidget(content);
    auto* scroll = qobject_cast<QAbstractScrollArea*>(content);
    // A scroll area gets its mouse and wheel events on the viewport, so a filter on the area
    // itself would miss them.
    watched_ = scroll ? scroll->viewport() : content;
    watched_->installEventFilter(this);
    // The content was added after the puck and would otherwise cover it.
    indicator_->raise();
}

void RefreshArea::addAction(RefreshAction action) {
    actions_.push_back(std::move(action));
}

bool RefreshArea::atTop() const {
    auto* scroll = qobject_cast<QAbstractScrollArea*>(content_.data());
    if (!scroll) return true;
    const QScrollBar* bar = scroll->verticalScrollBar();
    return bar->value() <= bar->minimum();
}

void RefreshArea::trigger() {
    if (refreshing_) return;
    detach(QStringLiteral("refresh"), refresh());
}

QCoro::Task<> RefreshArea::refresh() {
    if (refreshing_) co_return;
    QPointer<RefreshArea> self(this);
    // Set before setPull(0), which then clears pull_ but returns before it can hide the puck or
    // give the ring a fixed value.
    refreshing_ = true;
    setPull(0);
    ring_->setValue(std::nullopt);
    indicator_->show();
    layoutIndicator();
    emit refreshStarted();
    // All actions start before any is awaited, so they run side by side.
    std::vector<QCoro::Task<>> running;
    // A copy, since an action may call addAction() and reallocate actions_ during the loop. It
    // also keeps the callables, with whatever they captured, alive while their tasks are
    // suspended.
    const auto actions = actions_;
    for (const auto& action : actions) {
        try {
            running.push_back(action());
        } catch (...) {
            logDetachedFailure(QStringLiteral("refresh"), std::current_exception());
        }
    }
    for (auto& task : running) {
        try {
            co_await std::move(task);
        } catch (...) {
            logDetachedFailure(QStringLiteral("refresh"), std::current_exception());
        }
    }
    // The widget may have been deleted during an await; no member may be touched before this
    // check.
    if (!self) co_return;
    refreshing_ = false;
    indicator_->hide();
    emit refreshFinished();
}

void RefreshArea::setPull(int pull) {
    pull_ = std::max(0, pull);
    if (refreshing_) return;
    indicator_->setVisible(pull_ > 0);
    ring_->setValue(std::min(1.0, pull_ / qreal(style_.triggerDistance)));
    layoutIndicator();
}

// Puts the puck's top at travel - h + 8. With a 48 px puck and a distance of 64, it rests at 24
// while refreshing, and a longer pull stops at 88 - 48 + 8 = 48.
void RefreshArea::layoutIndicator() {
    const int h = indicator_->height();
    const int travel =
        refreshing_ ? style_.triggerDistance : std::min(pull_, style_.triggerDistance + 24);
    indicator_->move((width() - indicator_->width()) / 2, travel - h + 8);
    indicator_->raise();
}

void RefreshArea::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutIndicator();
}

bool RefreshArea::eventFilter(QObject* watched, QEvent* event) {
    if (watched != watched_) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // A press made while the content is scrolled down is not tracked, so dragging on until
            // the top is reached does not become a pull.
            if (mouse->button() == Qt::LeftButton && atTop() && !refreshing_) {
                pressed_ = true;
                dragging_ = false;
                pressY_ = int(mouse->globalPosition().y());
            }
            break;
        }
        case QEvent::MouseMove: {
            if (!pressed_) break;
            const int dy = int(static_cast<QMouseEvent*>(event)->globalPosition().y()) - pressY_;
            if (!dragging_ && dy > kDragSlop && atTop()) dragging_ = true;
            if (dragging_) {
                // Half the drag counts: 128 px of movement give the 64 px that trigger.
                setPull(std::max(0, dy) / 2);
                return true;  // the content must not select or scroll meanwhile
            }
            break;
        }
        case QEvent::MouseButtonRelease: {
            if (!pressed_) break;
            const bool wasDragging = dragging_;
            // Read before setPull(0) clears the distance.
            const bool reached = pull_ >= style_.triggerDistance;
            pressed_ = dragging_ = false;
            setPull(0);
            if (reached) trigger();
            if (wasDragging) return true;
            break;
        }
        case QEvent::Wheel: {
            auto* wheel = static_cast<QWheelEvent*>(event);
            const int dy = wheel->angleDelta().y();
            if (dy <= 0 || !atTop()) break;
            // Restarted by each upward step at the top, even after the refresh has fired, so a
            // long series stays one pull.
            wheelGap_.start();
            if (wheelFired_ || refreshing_) return true;
            // A usual wheel notch is 120 units, hence 30 px: two notches give 60, and the third
            // passes 64 and fires.
            wheelPull_ += dy / 4;
            setPull(wheelPull_);
            if (wheelPull_ >= style_.triggerDistance) {
                wheelFired_ = true;
                trigger();
            }
            return true;
        }
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace kv
