/*
 * Paints a rounded, bordered background in the current theme's colours and repaints when the theme
 * changes.
 */
#include "app/screens/viewer/profile/profile_card.h"

#include <QPainter>

#include "toolkit/ui/theme/theme_manager.h"

ProfileCard::ProfileCard(QWidget* parent) : QWidget(parent) {
    connect(&kv::ThemeManager::instance(), &kv::ThemeManager::themeChanged, this,
            qOverload<>(&QWidget::update));
}

void ProfileCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const kv::Theme& theme = kv::currentTheme();
    painter.setPen(QPen(kv::withOpacity(theme.color(kv::ColorRole::outlineVariant), 0.6), 1));
    painter.setBrush(theme.color(kv::ColorRole::card));
    // Inset by half the 1-pixel pen, so the border fills whole pixels and isn't cut at the
    // widget's edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
}
