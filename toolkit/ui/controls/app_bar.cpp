/*
 * Builds a fixed-height bar from a title label followed by a stretch, which keeps the title at the
 * left. The label holds the title text itself, so title() reads it back from there. Background and
 * bottom line are painted from the theme current at that moment.
 */
#include "toolkit/ui/controls/app_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include "toolkit/ui/theme/style_sheet.h"
#include "toolkit/ui/theme/theme_manager.h"

namespace kv {

AppBar::AppBar(const QString& title, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("appBar"));
    setFixedHeight(kHeight);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 0, 16, 0);
    title_ = new QLabel(title, this);
    title_->setObjectName(QStringLiteral("appBarTitle"));
    applyTextStyle(title_, TextRole::titleLarge);
    layout->addWidget(title_);
    layout->addStretch();
    // The colours are fetched only while painting, so a theme switch needs a repaint to show.
    connect(&ThemeManager::instance(), &ThemeManager::themeChanged, this, [this] { update(); });
}

QString AppBar::title() const {
    return title_->text();
}

void AppBar::paintEvent(QPaintEvent*) {
    const Theme& theme = ThemeManager::instance().current();
    QPainter painter(this);
    painter.fillRect(rect(), theme.color(ColorRole::surface));
    painter.fillRect(QRect(0, height() - 1, width(), 1), theme.color(ColorRole::divider));
}

}  // namespace kv
