/*
 * Draws the whole button by hand, face, border, mark and label, and leaves clicks and the pressed
 * state to QAbstractButton. Every paint reads the theme again, so a theme change needs no more
 * than a repaint. The mark is drawn from arcs and a bar scaled to its box, not from an image.
 */
#include "app/widgets/auth/google_sign_in_button.h"

#include <QPainter>
#include <QPainterPath>

#include "toolkit/ui/theme/theme_manager.h"

namespace {

// The mark: a ring open to the right in the four brand colours, with its bar.
void paintGoogleMark(QPainter& painter, const QRectF& box) {
    const qreal stroke = box.width() * 0.2;
    // A pen is centred on its path, so the ring is inset by half the stroke to stay inside the
    // box: for a box of 20 the stroke is 4 and the ring 16 across.
    const QRectF ring = box.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    struct Arc {
        int start;  // degrees, counter-clockwise from three o'clock
        int span;
        QRgb color;
    };
    // The spans join end to end from 45 to 360 degrees, which leaves the gap from 0 to 45 at the
    // upper right. A changed span has to be made up in its neighbour.
    const Arc arcs[] = {
        {45, 90, 0xFFEA4335},    // red, top
        {135, 90, 0xFFFBBC05},   // yellow, left
        {225, 100, 0xFF34A853},  // green, bottom
        {325, 35, 0xFF4285F4},   // blue, lower right
    };
    painter.setBrush(Qt::NoBrush);
    for (const Arc& arc : arcs) {
        QPen pen(QColor::fromRgba(arc.color), stroke, Qt::SolidLine, Qt::FlatCap);
        painter.setPen(pen);
        // QPainter counts angles in sixteenths of a degree, so 45 becomes 720.
        painter.drawArc(ring, arc.start * 16, arc.span * 16);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(0xFF4285F4));
    const QPointF centre = box.center();
    // The bar runs from the centre to just short of the right edge: 9.8 long and 4 high in a box
    // of 20.
    painter.drawRect(
        QRectF(centre.x(), centre.y() - stroke / 2, box.width() / 2 - stroke * 0.05, stroke));
}

}  // namespace

GoogleSignInButton::GoogleSignInButton(QWidget* parent) : QAbstractButton(parent) {
    setText(QStringLiteral("Sign in with Google"));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(text());
    connect(&kv::ThemeManager::instance(), &kv::ThemeManager::themeChanged, this,
            [this] { update(); });
}

bool GoogleSignInButton::isDarkVariant() const {
    return kv::currentTheme().isDark();
}

QSize GoogleSignInButton::sizeHint() const {
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text()) + 3 * kHeight, kHeight};
}

QSize GoogleSignInButton::minimumSizeHint() const {
    return {kHeight * 3, kHeight};
}

void GoogleSignInButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = isDarkVariant();
    QColor face = QColor::fromRgba(dark ? 0xFF131314 : 0xFFFFFFFF);
    // Pressed is tested before hovered, since a button held down by the pointer is usually under
    // it too.
    if (isDown())
        face = dark ? face.lighter(140) : face.darker(108);
    else if (underMouse() && isEnabled())
        face = dark ? face.lighter(120) : face.darker(103);
    const QColor border = QColor::fromRgba(dark ? 0xFF8E918F : 0xFF747775);
    const QColor label = QColor::fromRgba(dark ? 0xFFE3E3E3 : 0xFF1F1F1F);

    // Half a pixel in, the border's 1 wide pen covers whole pixels and is not cut off at the
    // widget's edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(border, 1));
    painter.setBrush(face);
    painter.drawRoundedRect(box, kRadius, kRadius);
    // Set after the face and border are drawn, so that just the mark and the label fade.
    if (!isEnabled()) painter.setOpacity(0.38);

    QFont font = kv::currentTheme().textStyle(kv::TextRole::labelLarge).font();
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    const qreal markSize = 20;
    const qreal gap = 10;
    const qreal contentWidth = markSize + gap + metrics.horizontalAdvance(text());
    // Mark and label are centred as one block: with a label 130 wide the block is 160, and in a
    // button 300 wide it starts at 70. In a narrow button it starts no closer than 12 to the left
    // edge.
    const qreal left = std::max<qreal>(12, (width() - contentWidth) / 2);
    paintGoogleMark(painter, QRectF(left, (height() - markSize) / 2, markSize, markSize));
    painter.setPen(label);
    painter.drawText(QRectF(left + markSize + gap, 0, width() - left - markSize - gap, height()),
                     Qt::AlignLeft | Qt::AlignVCenter, text());
}
