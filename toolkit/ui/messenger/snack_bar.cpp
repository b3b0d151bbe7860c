/*
 * Builds and paints one snack bar: an optional icon, the message and an optional action button in
 * a row. The constructor fixes the text, icon and button colours for the theme current at that
 * moment, while the background is resolved at each paint. A click on the button is passed on as
 * actionPressed, and placing and closing the bar are left to its owner.
 */
#include "toolkit/ui/messenger/snack_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include "toolkit/ui/theme/icons.h"
#include "toolkit/ui/theme/style_sheet.h"
#include "toolkit/ui/theme/theme_manager.h"

namespace kv {

SnackBarWidget::SnackBarWidget(const SnackBar& bar, const SnackBarStyle& style, QWidget* parent)
    : QWidget(parent), bar_(bar), style_(style) {
    setObjectName(QStringLiteral("kvSnackBar"));
    setFocusPolicy(Qt::NoFocus);
    const Theme& theme = currentTheme();
    const QColor foreground = bar_.foregroundColor.value_or(style_.foreground.resolve(theme));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(style_.padding);
    layout->setSpacing(12);
    if (!bar_.icon.isEmpty()) {
        auto* icon = new QLabel(this);
        icon->setPixmap(iconPixmap(bar_.icon, foreground, style_.iconSize, devicePixelRatioF()));
        icon->setFixedSize(style_.iconSize, style_.iconSize);
        layout->addWidget(icon, 0, Qt::AlignVCenter);
    }
    text_ = new QLabel(bar_.message, this);
    // Markup in a message is shown as typed, not rendered.
    text_->setTextFormat(Qt::PlainText);
    // Wrapping makes the height depend on the width, which is why Messenger::layoutCurrent() asks
    // for heightForWidth().
    text_->setWordWrap(true);
    text_->setFont(theme.textStyle(style_.text).font());
    QPalette palette = text_->palette();
    palette.setColor(QPalette::WindowText, foreground);
    text_->setPalette(palette);
    // The sheet's label colours must not override the bar's own.
    text_->setStyleSheet(QStringLiteral("color:%1;").arg(cssColor(foreground)));
    layout->addWidget(text_, 1, Qt::AlignVCenter);
    if (bar_.action) {
        actionButton_ = new QPushButton(bar_.action->label, this);
        // The bar's own focus policy does not extend to its children, so the button needs this
        // too.
        actionButton_->setFocusPolicy(Qt::NoFocus);
        actionButton_->setCursor(Qt::PointingHandCursor);
        actionButton_->setStyleSheet(
            QStringLiteral("QPushButton{background:transparent;border:none;color:%1;"
                           "padding:6px 10px;font-weight:600;}")
                .arg(cssColor(style_.action.resolve(theme))));
        connect(actionButton_, &QPushButton::clicked, this, &SnackBarWidget::actionPressed);
        layout->addWidget(actionButton_, 0, Qt::AlignVCenter);
    } else {
        // Evens out the default padding, 16 on the left but 8 on the right, when no button fills
        // the end.
        layout->addSpacing(8);
    }
}

qreal SnackBarWidget::cornerRadius() const {
    // A given radius wins for fixed bars as well, and a given 0 makes a floating bar square.
    if (bar_.cornerRadius) return *bar_.cornerRadius;
    return bar_.behavior == SnackBarBehavior::floating ? style_.floatingRadius : 0;
}

void SnackBarWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor background = bar_.backgroundColor.value_or(style_.background.resolve());
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), cornerRadius(), cornerRadius());
    painter.fillPath(path, background);
}

}  // namespace kv
