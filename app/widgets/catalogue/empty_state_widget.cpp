/*
 * Lays out the centred panel for an empty list and calls the given callback when its button is
 * clicked. The texts are set once at construction, and the icon is painted by a small private
 * widget.
 */
#include "app/widgets/catalogue/empty_state_widget.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "toolkit/ui/theme/icons.h"
#include "toolkit/ui/theme/style_sheet.h"
#include "toolkit/ui/theme/theme_manager.h"

namespace {

// Reads the theme colours in paintEvent rather than storing them, so each repaint uses the current
// theme.
class IconCircle : public QWidget {
public:
    IconCircle(QString icon, QWidget* parent) : QWidget(parent), icon_(std::move(icon)) {
        setFixedSize(96, 96);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const kv::Theme& theme = kv::currentTheme();
        painter.setPen(Qt::NoPen);
        painter.setBrush(kv::withOpacity(theme.color(kv::ColorRole::primary), 0.12));
        painter.drawEllipse(rect());
        // The 26 px inset on each side leaves 96 - 52 = 44 px for the icon inside the circle.
        kv::paintIcon(painter, QRectF(rect()).adjusted(26, 26, -26, -26), icon_,
                      theme.color(kv::ColorRole::primary));
    }

private:
    QString icon_;
};

}  // namespace

EmptyStateWidget::EmptyStateWidget(const QString& icon, const QString& title,
                                   const QString& message, const QString& button,
                                   std::function<void()> onButton, QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(12);
    // This stretch and the equal one at the end share the spare height, which keeps the content in
    // the vertical middle.
    column->addStretch(1);
    column->addWidget(new IconCircle(icon, this), 0, Qt::AlignHCenter);
    title_ = new QLabel(title, this);
    // Plain text keeps Qt from detecting rich text, so markup characters in a title or message
    // show as typed.
    title_->setTextFormat(Qt::PlainText);
    title_->setAlignment(Qt::AlignCenter);
    kv::applyTextStyle(title_, kv::TextRole::titleLarge);
    column->addWidget(title_);
    message_ = new QLabel(message, this);
    message_->setTextFormat(Qt::PlainText);
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    kv::applyTextStyle(message_, kv::TextRole::bodyMedium);
    kv::setTextColorRole(message_, kv::ColorRole::onSurfaceVariant);
    column->addWidget(message_);
    button_ = new QPushButton(button, this);
    button_->setCursor(Qt::PointingHandCursor);
    kv::setButtonVariant(button_, kv::ButtonVariant::filled);
    column->addSpacing(8);
    column->addWidget(button_, 0, Qt::AlignHCenter);
    column->addStretch(1);
    // The callback is moved into the lambda and lives as long as the connection. The check matters
    // because calling an empty std::function throws std::bad_function_call.
    connect(button_, &QPushButton::clicked, this, [onButton = std::move(onButton)] {
        if (onButton) onButton();
    });
}
