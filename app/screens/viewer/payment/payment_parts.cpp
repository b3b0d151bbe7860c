/*
 * Draws and styles the small widgets of the payment panels so that they match the current theme.
 * RoundedBox keeps colour references and resolves them on each paint, so a repaint is enough after
 * a theme switch, while pill() and setThemedIcon() bake resolved colours into a sheet or an icon
 * and run the same closure again on themeChanged. Those connections use the widget as their
 * context and so end with it. The snack bar helper only fills in a description and passes it to
 * the messenger.
 */
#include "app/screens/viewer/payment/payment_parts.h"

#include <QAbstractButton>
#include <QPainter>
#include <QPainterPath>

#include "app/constants/app_theme.h"
#include "toolkit/ui/messenger/messenger.h"
#include "toolkit/ui/theme/icons.h"
#include "toolkit/ui/theme/style_sheet.h"
#include "toolkit/ui/theme/theme_manager.h"

RoundedBox::RoundedBox(kv::ColorRef fill, std::optional<kv::ColorRef> border, qreal radius,
                       QWidget* parent)
    : QWidget(parent), fill_(fill), border_(border), radius_(radius) {
    // QWidget::update() is overloaded, and the empty qOverload picks the version without
    // arguments.
    connect(&kv::ThemeManager::instance(), &kv::ThemeManager::themeChanged, this,
            qOverload<>(&QWidget::update));
}

void RoundedBox::setBorder(std::optional<kv::ColorRef> border) {
    border_ = border;
    update();
}

void RoundedBox::setFill(kv::ColorRef fill) {
    fill_ = fill;
    update();
}

void RoundedBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (radius_ <= 0 && !border_) {
        // Square boxes (dividers, bars) fill every pixel, a one-pixel line included.
        painter.fillRect(rect(), fill_.resolve());
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the one-pixel pen on pixel centres, so the border stays sharp and
    // inside the widget: at a height of 48 it runs from 0.5 to 47.5. A height of 1 would shrink to
    // 0, which is why plain lines take the branch above.
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Without NoPen, the painter's default pen would outline a box that has no border.
    painter.setPen(border_ ? QPen(border_->resolve(), 1) : QPen(Qt::NoPen));
    painter.setBrush(fill_.resolve());
    painter.drawRoundedRect(area, radius_, radius_);
}

namespace PaymentParts {

QLabel* text(const QString& content, kv::TextRole role, QWidget* parent,
             std::optional<kv::ColorRole> colour, bool bold) {
    auto* label = new QLabel(content, parent);
    kv::applyTextStyle(label, role);
    if (colour) kv::setTextColorRole(label, *colour);
    // Bold is laid over the font the label has once the role is applied, so this step has to
    // follow applyTextStyle().
    if (bold) {
        QFont font = label->font();
        font.setWeight(QFont::Bold);
        label->setFont(font);
    }
    return label;
}

QLabel* data(const QString& content, int weight, qreal size, QWidget* parent) {
    auto* label = new QLabel(content, parent);
    label->setFont(AppTheme::getDataTextStyle(weight, !kv::currentTheme().isDark(), size).font());
    kv::setTextColorRole(label, kv::ColorRole::onSurface);
    return label;
}

QLabel* pill(const QString& content, kv::ColorRef fill, kv::ColorRef foreground, QWidget* parent,
             int fontSize) {
    auto* label = new QLabel(content, parent);
    QFont font = label->font();
    font.setPixelSize(fontSize);
    font.setWeight(QFont::Bold);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    // A fixed policy keeps the pill at the size of its text when a layout has room to spare.
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The closure runs again long after this function has returned, so it holds copies of the
    // pointer and both colour references. The references are resolved inside it, since resolving
    // them earlier would freeze the first theme's colours.
    const auto paint = [label, fill, foreground] {
        label->setStyleSheet(
            QStringLiteral("QLabel { background: %1; color: %2; border-radius: 4px;"
                           " padding: 3px 8px; }")
                .arg(kv::cssColor(fill.resolve()), kv::cssColor(foreground.resolve())));
    };
    paint();
    QObject::connect(&kv::ThemeManager::instance(), &kv::ThemeManager::themeChanged, label, paint);
    return label;
}

QWidget* divider(QWidget* parent) {
    // Radius 0 and no border select the plain fill in paintEvent(), which a line one pixel high
    // depends on.
    auto* line = new RoundedBox(kv::ColorRef(kv::ColorRole::outline, 0.4), std::nullopt, 0, parent);
    line->setFixedHeight(1);
    return line;
}

void setThemedIcon(QAbstractButton* button, const QString& name, kv::ColorRole colour, int size) {
    const auto paint = [button, name, colour, size] {
        button->setIcon(kv::makeIcon(name, kv::ColorRef(colour).resolve(), size));
    };
    paint();
    QObject::connect(&kv::ThemeManager::instance(), &kv::ThemeManager::themeChanged, button, paint);
}

void showSnackBar(kv::Messenger* messenger, const QString& message, BarKind kind,
                  const QWidget* context) {
    if (!messenger) return;
    kv::SnackBar bar;
    bar.message = message;
    bar.behavior = kv::SnackBarBehavior::floating;
    bar.duration = std::chrono::seconds(4);
    bar.backgroundColor = QColor::fromRgba(kind == BarKind::error ? kErrorRed : kSuccessGreen);
    bar.foregroundColor = QColor(Qt::white);
    messenger->showSnackBar(bar, context);
}

}  // namespace PaymentParts
