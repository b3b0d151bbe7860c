#include "app/screens/app/splash/splash_logo.h"

#include <QEasingCurve>
#include <QPainter>
#include <algorithm>

#include "toolkit/ui/theme/icons.h"
#include "toolkit/ui/theme/theme_manager.h"

SplashLogo::SplashLogo(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("splashLogo"));
    setAccessibleName(QStringLiteral("Korvane"));
}

void SplashLogo::setValue(qreal value) {
    value_ = std::clamp<qreal>(value, 0, 1);
    update();
}

void SplashLogo::setPulsing(bool pulsing) {
    pulsing_ = pulsing;
    update();
}

qreal SplashLogo::groupScale() const {
    static const QEasingCurve elastic(QEasingCurve::OutElastic);
    return 0.8 + 0.2 * elastic.valueForProgress(value_);
}

qreal SplashLogo::groupOpacity() const {
    return std::min<qreal>(1.0, value_ / 0.6);
}

qreal SplashLogo::circleScale() const {
    return pulsing_ ? 0.8 + 0.4 * value_ : 1.0;
}

void SplashLogo::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(groupOpacity());
    const QPointF centre(width() / 2.0, height() / 2.0);
    painter.translate(centre);
    painter.scale(groupScale(), groupScale());
    painter.translate(-centre);

    const kv::Theme& theme = kv::currentTheme();
    const qreal top = (height() - 200) / 2.0;
    const qreal d = 100 * circleScale();
    const QRectF circle(centre.x() - d / 2, top + 50 - d / 2, d, d);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme.color(kv::ColorRole::primary));
    painter.drawEllipse(circle);
    kv::paintIcon(painter, circle.adjusted(d * 0.2, d * 0.2, -d * 0.2, -d * 0.2),
                  QStringLiteral("play_arrow"), Qt::white);

    kv::TextStyle name = theme.textStyle(kv::TextRole::headlineLarge).withWeight(800);
    painter.setFont(name.font());
    painter.setPen(Qt::white);
    painter.drawText(QRectF(0, top + 112, width(), 44), Qt::AlignCenter, QStringLiteral("Korvane"));
    painter.setFont(theme.textStyle(kv::TextRole::bodyLarge).font());
    painter.setPen(QColor(255, 255, 255, 200));
    painter.drawText(QRectF(0, top + 160, width(), 28), Qt::AlignCenter,
                     QStringLiteral("Stream • Download • Enjoy"));
}
