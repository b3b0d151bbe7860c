/*
 * Fades placeholder blocks in step by letting them share one looping opacity animation. A block
 * holds its pulse while shown and releases it when hidden or destroyed; the first hold starts the
 * animation and the last release stops it. Each tick stores the value and emits changed(), on
 * which the blocks repaint with that opacity.
 */
#include "toolkit/ui/controls/skeleton.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include "toolkit/ui/theme/theme_manager.h"

namespace kv {

SkeletonPulse::SkeletonPulse(qreal from, qreal to, std::chrono::milliseconds oneWay,
                             QObject* parent)
    : QObject(parent), from_(from), value_(from) {
    // One loop runs there and back, so each way takes `oneWay`.
    animation_.setDuration(int(oneWay.count() * 2));
    // Start and end are equal, so the loop restarts without a jump: 0.3 at 0 ms, 0.7 at 1500 ms,
    // 0.3 again at 3000 ms for the defaults.
    animation_.setStartValue(from);
    animation_.setKeyValueAt(0.5, to);
    animation_.setEndValue(from);
    animation_.setEasingCurve(QEasingCurve::Linear);
    animation_.setLoopCount(-1);
    connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        value_ = v.toReal();
        emit changed(value_);
    });
}

SkeletonPulse& SkeletonPulse::shared() {
    // The application object owns the pulse; once it has deleted it, the pointer is null and the
    // next call builds a new one.
    static QPointer<SkeletonPulse> pulse;
    if (!pulse)
        pulse = new SkeletonPulse(0.3, 0.7, std::chrono::milliseconds(1500),
                                  QCoreApplication::instance());
    return *pulse;
}

void SkeletonPulse::hold() {
    if (holders_++ == 0) animation_.start();
}

void SkeletonPulse::release() {
    // A surplus release is ignored, which keeps the count from going negative.
    if (holders_ == 0) return;
    if (--holders_ == 0) {
        animation_.stop();
        value_ = from_;
    }
}

SkeletonBlock::SkeletonBlock(SkeletonPulse* pulse, qreal radius, ColorRef color, QWidget* parent)
    : QWidget(parent), pulse_(pulse), radius_(radius), color_(color) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (pulse_) connect(pulse_, &SkeletonPulse::changed, this, [this] { update(); });
}

// A block destroyed while visible still has its hold, as its own hideEvent() can no longer run
// from the base destructor.
SkeletonBlock::~SkeletonBlock() {
    if (holding_ && pulse_) pulse_->release();
}

void SkeletonBlock::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (pulse_ && !holding_) {
        holding_ = true;
        pulse_->hold();
    }
}

void SkeletonBlock::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (pulse_ && holding_) {
        holding_ = false;
        pulse_->release();
    }
}

void SkeletonBlock::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Multiplies with the colour's own alpha: half-transparent at 0.3 gives 0.15.
    if (pulse_) painter.setOpacity(pulse_->value());
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), radius_, radius_);
    painter.fillPath(path, color_.resolve());
}

}  // namespace kv
