#include "toolkit/ui/controls/button.h"

#include <QResizeEvent>

#include "toolkit/ui/controls/progress_ring.h"

namespace kv {

Button::Button(const QString& text, ButtonVariant variant, QWidget* parent)
    : QPushButton(text, parent), label_(text) {
    setButtonVariant(this, variant);
    ProgressRingStyle ringStyle;
    ringStyle.diameter = 18;
    ringStyle.strokeWidth = 2;
    // A busy button is disabled, so the ring sits on the disabled fill in every variant.
    ringStyle.color = ColorRef(ColorRole::primary);
    ringStyle.track = ColorRef::fixed(Qt::transparent);
    ring_ = new ProgressRing(ringStyle, this);
    ring_->hide();
}

void Button::setLabel(const QString& text) {
    label_ = text;
    if (!busy_) setText(text);
}

void Button::setBusy(bool busy) {
    if (busy == busy_) return;
    busy_ = busy;
    // Keep the width while the label is away (a button not yet laid out has no width).
    if (busy) setMinimumWidth(isVisible() ? width() : sizeHint().width());
    setText(busy ? QString() : label_);
    setEnabled(!busy);
    ring_->setVisible(busy);
    if (!busy) setMinimumWidth(0);
    ring_->move((width() - ring_->width()) / 2, (height() - ring_->height()) / 2);
}

void Button::resizeEvent(QResizeEvent* event) {
    QPushButton::resizeEvent(event);
    ring_->move((width() - ring_->width()) / 2, (height() - ring_->height()) / 2);
}

}  // namespace kv
