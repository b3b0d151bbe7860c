/*
 * Builds the card, labels and text styling that form sections share. A card lays out its own
 * heading and leaves an empty inner layout for the section to fill, while its background is
 * painted from the current theme. The free functions create labels styled by text role, or
 * recolour an existing one.
 */
#include "app/screens/admin/movie_upload/upload_form_parts.h"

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
    content_ = new QVBoxLayout();
    content_->setSpacing(12);
    column->addLayout(content_);
}

// The theme is looked up on each paint, so a repaint after a theme change picks up the new
// colours.
void FormCard::paintEvent(QPaintEvent*) {
    const kv::Theme& theme = kv::ThemeManager::instance().current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(theme.color(kv::ColorRole::divider), 1));
    painter.setBrush(theme.color(kv::ColorRole::card));
    // The half-pixel inset keeps the one-pixel border inside the widget: at width 200 the outline
    // runs from 0.5 to 199.5 and its stroke covers 0 to 200.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

QLabel* label(const QString& text, kv::TextRole role, QWidget* parent) {
    auto* out = new QLabel(text, parent);
    kv::applyTextStyle(out, role);
    return out;
}

QLabel* requiredLabel(const QString& text, QWidget* parent) {
    auto* out = new QLabel(parent);
    out->setTextFormat(Qt::RichText);
    // The label is rich text, so the caller's text is escaped first; "A & B" would otherwise be
    // parsed as markup.
    out->setText(text.toHtmlEscaped() +
                 QStringLiteral(" <span style=\"color:%1\">*</span>").arg(kRed.name()));
    kv::applyTextStyle(out, kv::TextRole::titleSmall);
    return out;
}

QFont font(kv::TextRole role) {
    return kv::ThemeManager::instance().current().textStyle(role).font();
}

// setStyleSheet replaces the label's whole sheet, so a later call without bold also drops the
// weight set by an earlier one.
void tint(QLabel* label, const QColor& color, bool bold) {
    label->setStyleSheet(
        QStringLiteral("color: %1;%2")
            .arg(kv::cssColor(color), bold ? QStringLiteral(" font-weight: bold;") : QString()));
}

}  // namespace upload_parts
