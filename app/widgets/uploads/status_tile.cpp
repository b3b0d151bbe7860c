/*
 * A tile paints itself from look_ and two pieces of state: chosen_, which flips at once, and
 * shown_, which fade_ moves between 0 and 1. setChosen() sets both going, and each step of the
 * fade asks for a repaint. In paintEvent() the background and border follow shown_, while the
 * label and the end mark follow chosen_ and so switch without a fade. The height depends on the
 * width: descriptionHeight() measures with the font and side margins paintEvent() draws with, so a
 * change to one needs the same change in the other.
 */
#include "app/widgets/uploads/status_tile.h"

#include <QPainter>

#include "app/widgets/uploads/upload_form_parts.h"
#include "toolkit/ui/theme/icons.h"
#include "toolkit/ui/theme/theme_manager.h"

namespace {

// Blends linearly from `a` (t = 0) to `b` (t = 1), alpha included: halfway from an opaque colour
// to a tint of alpha 0.10 the alpha is 0.55.
QColor mix(const QColor& a, const QColor& b, qreal t) {
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                            float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t),
                            float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

}  // namespace

StatusTile::StatusTile(StatusTileLook look, QWidget* parent)
    : QAbstractButton(parent), look_(std::move(look)) {
    // Reads look_, not `look`, which has been moved from by now. The name carries the lower-cased
    // label: "Draft" gives "status_draft".
    setObjectName(QStringLiteral("status_") + look_.label.toLower());
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Makes a layout ask heightForWidth(), so a narrower tile gets the height its wrapped
    // description needs.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setCursor(Qt::PointingHandCursor);
    fade_.setDuration(200);
    connect(&fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        shown_ = value.toReal();
        update();
    });
}

void StatusTile::setChosen(bool chosen) {
    if (chosen == chosen_) return;
    chosen_ = chosen;
    fade_.stop();
    // Starts from what is on screen, so a choice undone in mid-fade at 0.4 goes from 0.4 back to 0
    // instead of jumping to 1 first.
    fade_.setStartValue(shown_);
    fade_.setEndValue(chosen ? 1.0 : 0.0);
    if (isVisible()) {
        fade_.start();
    } else {
        // A hidden tile takes the final look directly and does not fade when it is first shown.
        shown_ = chosen ? 1.0 : 0.0;
    }
}

int StatusTile::descriptionHeight(int width) const {
    const QFontMetrics metrics(upload_parts::font(kv::TextRole::bodySmall));
    // At width 320 the text gets 320 - 60 - 44 = 216 pixels; below width 144 it is measured as if
    // it had 40.
    const int room = std::max(40, width - kTextLeft - kEndRoom);
    return metrics.boundingRect(QRect(0, 0, room, 1000), Qt::TextWordWrap, look_.description)
        .height();
}

int StatusTile::heightForWidth(int width) const {
    // A description too long for one line wraps and the tile grows with it.
    return std::max(kMinHeight, kDescriptionTop + descriptionHeight(width) + 10);
}

QSize StatusTile::sizeHint() const {
    const int width = std::max(320, this->width());
    return {width, heightForWidth(width)};
}

void StatusTile::paintEvent(QPaintEvent*) {
    const kv::Theme& theme = kv::ThemeManager::instance().current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor tintColor = look_.accent;
    tintColor.setAlphaF(0.10f);
    const QColor background = mix(theme.color(kv::ColorRole::surface), tintColor, shown_);
    const QColor border = mix(theme.color(kv::ColorRole::divider), look_.accent, shown_);
    const qreal pen = 1 + shown_;
    painter.setPen(QPen(border, pen));
    // The surface goes down first because `background` turns translucent as shown_ rises, and the
    // parent would show through it.
    painter.setBrush(theme.color(kv::ColorRole::surface));
    // A stroke is centred on its path, so the box shrinks by half the pen to keep the border
    // inside the widget.
    const QRectF box = QRectF(rect()).adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2);
    painter.drawRoundedRect(box, 10, 10);
    painter.setBrush(background);
    painter.drawRoundedRect(box, 10, 10);

    QColor badge = look_.accent;
    badge.setAlphaF(0.18f);
    // The badge spans 12 to 48 across, which leaves 12 pixels before the text at kTextLeft.
    const QRectF circle(12, height() / 2.0 - 18, 36, 36);
    painter.setPen(Qt::NoPen);
    painter.setBrush(badge);
    painter.drawEllipse(circle);
    kv::paintIcon(painter, circle.adjusted(8, 8, -8, -8), look_.icon, look_.accent);

    const qreal left = kTextLeft;
    const qreal right = width() - kEndRoom;
    QFont labelFont = upload_parts::font(kv::TextRole::titleSmall);
    if (chosen_) labelFont.setBold(true);
    painter.setFont(labelFont);
    painter.setPen(chosen_ ? look_.accent : theme.color(kv::ColorRole::onSurface));
    painter.drawText(QRectF(left, 10, right - left, 22), Qt::AlignLeft | Qt::AlignVCenter,
                     look_.label);
    painter.setFont(upload_parts::font(kv::TextRole::bodySmall));
    painter.setPen(theme.color(kv::ColorRole::onSurfaceVariant));
    painter.drawText(QRectF(left, kDescriptionTop, right - left, height() - kDescriptionTop),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, look_.description);
    // The mark starts 34 pixels from the right edge and the text stops at 44, so 10 stay free
    // between them.
    const QRectF mark(width() - 34, height() / 2.0 - 10, 20, 20);
    if (look_.radio) {
        const QColor ring = chosen_ ? look_.accent : theme.color(kv::ColorRole::onSurfaceVariant);
        painter.setPen(QPen(ring, 2));
        painter.setBrush(Qt::NoBrush);
        // One pixel in, so that the 2-pixel ring stays within the mark's square.
        painter.drawEllipse(mark.adjusted(1, 1, -1, -1));
        if (chosen_) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(look_.accent);
            painter.drawEllipse(mark.adjusted(5, 5, -5, -5));
        }
    } else if (chosen_) {
        kv::paintIcon(painter, mark.adjusted(-2, -2, 2, 2), QStringLiteral("check_circle"),
                      look_.accent);
    }
}
