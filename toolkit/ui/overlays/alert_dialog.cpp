/*
 * Stacks a title, a message, optional body widgets and a row of buttons, which a leading stretch
 * pushes to the end. Both labels start hidden and show only while their text is not empty, so an
 * unset one takes no room.
 */
#include "toolkit/ui/overlays/alert_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv {

AlertDialog::AlertDialog(const AlertDialogStyle& style, QWidget* parent)
    : QWidget(parent), style_(style) {
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(style_.padding, style_.padding, style_.padding, style_.padding);
    layout_->setSpacing(style_.spacing);
    title_ = new QLabel(this);
    // Plain text keeps markup in a caller's string literal instead of rendering it.
    title_->setTextFormat(Qt::PlainText);
    title_->setWordWrap(true);
    applyTextStyle(title_, TextRole::titleLarge);
    title_->setFont(style_.title.font());
    title_->hide();
    message_ = new QLabel(this);
    message_->setTextFormat(Qt::PlainText);
    message_->setWordWrap(true);
    applyTextStyle(message_, style_.body);
    message_->hide();
    layout_->addWidget(title_);
    layout_->addWidget(message_);
    actions_ = new QHBoxLayout();
    actions_->setSpacing(8);
    actions_->addStretch(1);
    layout_->addLayout(actions_);
}

void AlertDialog::setTitle(const QString& title) {
    title_->setText(title);
    title_->setVisible(!title.isEmpty());
}

void AlertDialog::setMessage(const QString& message) {
    message_->setText(message);
    message_->setVisible(!message.isEmpty());
}

void AlertDialog::setBody(QWidget* body) {
    // The action row is the last item, so the body goes just above it: with title, message and
    // actions the count is 3 and the body lands at index 2. A second call adds another body below
    // the first; it does not replace it.
    layout_->insertWidget(layout_->count() - 1, body);
}

QPushButton* AlertDialog::addAction(const QString& text, ButtonVariant variant,
                                    std::function<void()> onPressed) {
    auto* button = new QPushButton(text, this);
    setButtonVariant(button, variant);
    if (onPressed) connect(button, &QPushButton::clicked, this, std::move(onPressed));
    actions_->addWidget(button);
    return button;
}

}  // namespace kv
