/*
 * Draws a round tool button through a shared paint cache. restyle sets the icon and style sheet
 * from the current theme, at construction and on each theme change. paintEvent makes a key from
 * these and the button's state, and gives the cache a function that draws the style's tool button
 * for that key.
 */
#include "app/widgets/catalogue/sort_button.h"

#include <QPainter>
#include <QStyleOptionToolButton>

#include "toolkit/ui/lists/paint_cache.h"
#include "toolkit/ui/theme/icons.h"
#include "toolkit/ui/theme/theme_manager.h"

SortButton::SortButton(QWidget* parent) : QToolButton(parent) {
    setObjectName(QStringLiteral("sortButton"));
    setFixedSize(kSize, kSize);
    setIconSize(QSize(24, 24));
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("Sort"));
    restyle();
    connect(&kv::ThemeManager::instance(), &kv::ThemeManager::themeChanged, this,
            &SortButton::restyle);
}

// Half of 56 is 28, a radius that makes the square a circle. A changed sheet or icon also changes
// the key in paintEvent, so the look of the former theme is not reused.
void SortButton::restyle() {
    const kv::Theme& theme = kv::currentTheme();
    setIcon(kv::makeIcon(QStringLiteral("sort"), theme.color(kv::ColorRole::onPrimary), 24));
    setStyleSheet(QStringLiteral("QToolButton { background: %1; border: none;"
                                 " border-radius: %2px; }")
                      .arg(theme.color(kv::ColorRole::primary).name())
                      .arg(kSize / 2));
}

void SortButton::paintEvent(QPaintEvent*) {
    QStyleOptionToolButton option;
    // Filled before the key is made, as the key reads state and features from it: hovering or
    // pressing gives a key of its own.
    initStyleOption(&option);
    // Everything the style paints from: the sheet, the icon, the size and the state.
    const QString key = kv::PaintCache::keyOf(
        {u"sortButton", styleSheet(), QString::number(icon().cacheKey()),
         QString::number(int(option.state)), QString::number(int(option.features)),
         QString::number(option.iconSize.width())});
    QPainter painter(this);
    kv::PaintCache::shared().drawInPlace(
        painter, QRectF(rect()), key, [&](QPainter& into, const QRectF&) {
            // Set up as a painter begun on this button would be (what QToolButton paints with).
            into.setLayoutDirection(layoutDirection());
            into.setPen(QPen(palette().brush(foregroundRole()), 1));
            into.setBackground(palette().brush(backgroundRole()));
            into.setFont(QFont(font(), this));
            style()->drawComplexControl(QStyle::CC_ToolButton, &option, &into, this);
        });
}
