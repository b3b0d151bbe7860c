/*
 * Draws a focus border and glow around one child widget and turns select, return or a left click
 * into the tap action. The focus look hangs on a single number, progress_: focus events go through
 * setFocused, which starts the animation, and each tick stores the new value, lays the child out
 * again and repaints. boxRect turns that number into the rectangle that both place and paintEvent
 * work from, so child and border stay aligned.
 */
#include "app/widgets/tv_focus_wrapper.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <cmath>

#include "app/constants/app_theme.h"
#include "app/core/layout/dimens.h"
#include "toolkit/ui/controls/keyboard_focus.h"
#include "toolkit/ui/theme/theme_manager.h"

namespace {

constexpr int kGlowBlur = 12;
constexpr int kGlowSpread = 2;
constexpr int kDurationMs = 200;

}  // namespace

TVFocusWrapper::TVFocusWrapper(std::unique_ptr<QWidget> child, Options options, QWidget* parent)
    : QWidget(parent), child_(child.release()), options_(std::move(options)) {
    // Ownership passes to the Qt parent here, which is why the unique_ptr was released and the
    // destructor has nothing to delete.
    child_->setParent(this);
    if (options_.onTap) {
        setFocusPolicy(Qt::StrongFocus);
        // One focus stop: the wrapper, not the controls inside it.
        child_->setFocusPolicy(Qt::NoFocus);
        // Reaches only the widgets that exist now; a control added to the child later keeps its
        // own focus policy.
        for (QWidget* inner : child_->findChildren<QWidget*>()) inner->setFocusPolicy(Qt::NoFocus);
    } else {
        setFocusPolicy(Qt::NoFocus);
    }
    animation_.setDuration(kDurationMs);
    animation_.setEasingCurve(QEasingCurve::OutCubic);
    connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        progress_ = value.toReal();
        place();
        update();
    });
}

TVFocusWrapper::~TVFocusWrapper() = default;

QColor TVFocusWrapper::focusColor() const {
    if (options_.focusColor) return *options_.focusColor;
    return QColor::fromRgba(kv::currentTheme().isDark() ? AppTheme::kPrimaryDark
                                                        : AppTheme::kPrimaryLight);
}

// Works from the child's hints, not its current size, so the margin stays the same during the
// animation. A hint of 150 x 50 at scale 1.05 grows by 3.75 on each side, rounded up to 4, which
// gives a halo of 8. The growth counts for at most 32.
int TVFocusWrapper::halo() const {
    // Room for the enlarged child and the glow around it.
    const QSize hint = child_->sizeHint().expandedTo(child_->minimumSizeHint());
    const qreal grow =
        std::max(0.0, options_.focusedScale - 1.0) * std::max(hint.width(), hint.height()) / 2.0;
    return std::min(32, int(std::ceil(grow))) + kGlowSpread + 2;
}

QSize TVFocusWrapper::sizeHint() const {
    // The halo is what boxRect takes off and the border what place takes off, on both sides. With
    // a halo of 8 that is 22, so at rest a child gets exactly the size it hinted.
    const int m = 2 * (halo() + kBorderWidth);
    return child_->sizeHint() + QSize(m, m);
}

QSize TVFocusWrapper::minimumSizeHint() const {
    const int m = 2 * (halo() + kBorderWidth);
    // A child without a minimum reports -1 for each side; raising it to 0 keeps that from eating
    // into the margin.
    return child_->minimumSizeHint().expandedTo(QSize(0, 0)) + QSize(m, m);
}

QRectF TVFocusWrapper::boxRect() const {
    const QRectF base = QRectF(rect()).adjusted(halo(), halo(), -halo(), -halo());
    const qreal scale = 1.0 + (options_.focusedScale - 1.0) * progress_;
    QSizeF size = base.size() * scale;
    // Never beyond the wrapper's own bounds.
    size = size.boundedTo(QSizeF(rect().size()));
    QRectF box(QPointF(0, 0), size);
    box.moveCenter(base.center());
    return box;
}

void TVFocusWrapper::place() {
    // The child stays inside the border because it paints over its parent and would otherwise hide
    // it.
    const QRectF box = boxRect().adjusted(kBorderWidth, kBorderWidth, -kBorderWidth, -kBorderWidth);
    child_->setGeometry(box.toAlignedRect());
}

void TVFocusWrapper::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void TVFocusWrapper::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    place();
    // Autofocus applies to the first show only, so hiding and showing the wrapper again does not
    // pull the focus back.
    if (!shownOnce_) {
        shownOnce_ = true;
        if (options_.autofocus && options_.onTap) setFocus(Qt::OtherFocusReason);
    }
}

void TVFocusWrapper::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // Focus forced on a wrapper without an action (setFocus from code) changes nothing.
    if (!options_.onTap) return;
    setFocused(true, kv::isKeyboardFocus(event->reason()) || Dimens::isTV(this));
}

void TVFocusWrapper::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    setFocused(false, false);
}

void TVFocusWrapper::setFocused(bool focused, bool showRing) {
    focused_ = focused;
    // The focus flag above changes even when the ring does not, as keys depend on the flag alone.
    if (showRing == ringShown_) return;
    ringShown_ = showRing;
    animation_.stop();
    // Starts from the present value, so a change of focus halfway does not jump: losing it at 0.6
    // fades from 0.6 to 0.
    animation_.setStartValue(progress_);
    animation_.setEndValue(showRing ? 1.0 : 0.0);
    animation_.start();
}

void TVFocusWrapper::tap() {
    // A copy: the action may rebuild the row holding this wrapper, and with it the function.
    const std::function<void()> onTap = options_.onTap;
    if (onTap) onTap();
}

void TVFocusWrapper::keyPressEvent(QKeyEvent* event) {
    const bool activates = event->key() == Qt::Key_Select || event->key() == Qt::Key_Return;
    // A held key repeats key-down events; only the first one activates.
    if (activates && options_.onTap && focused_) {
        // Accepted before the action runs, so nothing here touches the wrapper afterwards. Repeats
        // are accepted too and do not travel on to the parent.
        event->accept();
        if (!event->isAutoRepeat()) tap();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TVFocusWrapper::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    pressed_ = true;
    event->accept();
}

void TVFocusWrapper::mouseReleaseEvent(QMouseEvent* event) {
    const bool wasPressed = pressed_;
    pressed_ = false;
    if (event->button() != Qt::LeftButton || !wasPressed) return QWidget::mouseReleaseEvent(event);
    event->accept();
    // The accepted press makes Qt send the release here even from outside the wrapper, so letting
    // go elsewhere cancels the tap.
    if (rect().contains(event->position().toPoint())) tap();
}

void TVFocusWrapper::paintEvent(QPaintEvent*) {
    if (progress_ <= 0) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = focusColor();
    const QRectF box = boxRect();
    const qreal radius = options_.borderRadius;
    // The glow: the focus colour at 30 %, fading out over the blur.
    painter.setPen(Qt::NoPen);
    // Six filled rings, largest first, overlap so that the colour builds up towards the box. At
    // full progress the outermost has an alpha of about 0.02 and the innermost about 0.13.
    for (int i = kGlowBlur / 2; i >= 1; --i) {
        QColor ring = color;
        ring.setAlphaF(float(0.3 * progress_ * (1.0 - qreal(i) / (kGlowBlur / 2 + 1)) / 2.0));
        painter.setBrush(ring);
        const qreal grow = kGlowSpread + i;
        const QRectF r = box.adjusted(-grow, -grow, grow, grow).intersected(QRectF(rect()));
        painter.drawRoundedRect(r, radius + grow, radius + grow);
    }
    QColor border = color;
    border.setAlphaF(float(color.alphaF() * progress_));
    QPen pen(border, kBorderWidth);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // A pen is centred on its path, so half its width inwards puts the stroke exactly on the strip
    // that place leaves free.
    const qreal inset = kBorderWidth / 2.0;
    painter.drawRoundedRect(box.adjusted(inset, inset, -inset, -inset), radius, radius);
}
