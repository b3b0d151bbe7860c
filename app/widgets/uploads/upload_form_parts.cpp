/*
 * The building blocks of the forms: two painted boxes, label factories and helpers for text style.
 * The boxes draw in paintEvent(), and paintCard() is kept apart from FormCard so that another
 * widget can paint itself the same way. Card colours and font() are looked up in the current theme
 * at each call, whereas tint() and the required star write a fixed colour into the label.
 */
#include "app/widgets/uploads/upload_form_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "toolkit/ui/controls/icon_view.h"
#include "toolkit/ui/theme/style_sheet.h"
#include "toolkit/ui/theme/theme_manager.h"

namespace upload_parts {

FormCard::FormCard(const QString& icon, const QString& heading, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    auto* head = new QHBoxLayout();
    head->setSpacing(8);
    head->addWidget(new kv::IconView(icon, kv::ColorRole::primary, 22, this));
    head->addWidget(label(heading, kv::TextRole::titleMedium, this), 1);
    column->addLayout(head);
    // An inner layout of its own, so what a form adds to content() stays below the heading.
    content_ = new QVBoxLayout();
    content_->setSpacing(12);
    column->addLayout(content_);
}

void FormCard::paintEvent(QPaintEvent*) {
    paintCard(this);
}

void paintCard(QWidget* widget, const QColor& border, qreal borderWidth) {
    const kv::Theme& theme = kv::ThemeManager::instance().current();
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(
        QPen(border.isValid() ? border : theme.color(kv::ColorRole::divider), borderWidth));
    painter.setBrush(theme.color(kv::ColorRole::card));
    // Half the border's width is taken off each side, as the stroke is centred on the path: a
    // width of 2 insets the card by 1 pixel and nothing is clipped.
    const qreal half = borderWidth / 2;
    painter.drawRoundedRect(QRectF(widget->rect()).adjusted(half, half, -half, -half), 12, 12);
}

TintBox::TintBox(QColor fill, QColor border, qreal borderWidth, int radius, QWidget* parent)
    : QWidget(parent), fill_(fill), border_(border), width_(borderWidth), radius_(radius) {}

void TintBox::setColors(QColor fill, QColor border) {
    fill_ = fill;
    border_ = border;
    update();
}

void TintBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(border_.isValid() ? QPen(border_, width_) : QPen(Qt::NoPen));
    painter.setBrush(fill_);
    // Without a border there is no stroke to make room for, and the fill reaches the widget's
    // edges.
    const qreal half = border_.isValid() ? width_ / 2 : 0;
    painter.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), radius_, radius_);
}

QLabel* label(const QString& text, kv::TextRole role, QWidget* parent) {
    auto* out = new QLabel(text, parent);
    kv::applyTextStyle(out, role);
    return out;
}

QLabel* requiredLabel(const QString& text, QWidget* parent) {
    auto* out = new QLabel(parent);
    out->setTextFormat(Qt::RichText);
    // The label is rich text for the sake of the star, so the text is escaped: "Cast & crew" would
    // otherwise be parsed as markup.
    out->setText(text.toHtmlEscaped() +
                 QStringLiteral(" <span style=\"color:%1\">*</span>").arg(kRed.name()));
    kv::applyTextStyle(out, kv::TextRole::titleSmall);
    return out;
}

// Returns a copy; a widget that keeps it does not follow a later theme change, one that asks at
// each paint does.
QFont font(kv::TextRole role) {
    return kv::ThemeManager::instance().current().textStyle(role).font();
}

void tint(QLabel* label, const QColor& color, bool bold) {
    // Replaces the label's whole sheet, so calls do not add up: a later call with `bold` false
    // also drops the bold of an earlier one.
    label->setStyleSheet(
        QStringLiteral("color: %1;%2")
            .arg(kv::cssColor(color), bold ? QStringLiteral(" font-weight: bold;") : QString()));
}

}  // namespace upload_parts
