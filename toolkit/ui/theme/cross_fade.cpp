/*
 * Covers a window with a picture of its present look and fades that out. start grabs the window
 * before the cover exists, so the cover is not in its own picture; the animation then takes the
 * opacity from 1 to 0 with a repaint at each step, and its end deletes the widget.
 */
#include "toolkit/ui/theme/cross_fade.h"

#include <QPainter>

namespace kv {

CrossFade* CrossFade::start(QWidget* window, std::chrono::milliseconds duration) {
    auto* fade = new CrossFade(window, window->grab());
    fade->animation_.setDuration(int(duration.count()));
    fade->animation_.start();
    return fade;
}

CrossFade::CrossFade(QWidget* window, QPixmap snapshot)
    : QWidget(window), snapshot_(std::move(snapshot)) {
    setObjectName(QStringLiteral("kvCrossFade"));
    // Clicks reach the window below while the fade runs.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(window->rect());
    animation_.setStartValue(1.0);
    animation_.setEndValue(0.0);
    connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        opacity_ = value.toReal();
        update();
    });
    connect(&animation_, &QVariantAnimation::finished, this, &QObject::deleteLater);
    show();
    raise();
}

void CrossFade::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setOpacity(opacity_);
    painter.drawPixmap(rect(), snapshot_);
}

}  // namespace kv
