/*
 * Builds the overlays' shared buttons and labels, each handed out as a child of the given parent,
 * whose destruction deletes it.
 */
#include "app/screens/viewer/video_player/player_parts.h"

#include <QLabel>
#include <QPushButton>

#include "toolkit/ui/controls/icon_view.h"

QPushButton* playerIconButton(const QString& icon, int size, int iconSize, QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setFixedSize(size, size);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: transparent; border: none; border-radius: 12px; }"
                       " QPushButton:focus { border: 3px solid #4CAF50; }"));
    auto* glyph = new kv::IconView(icon, kv::ColorRef::fixed(Qt::white), iconSize, button);
    // setPlayerButtonIcon() finds the glyph again by this name.
    glyph->setObjectName(QStringLiteral("icon"));
    // Clicks go through the glyph to the button beneath it.
    glyph->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Centred by hand, as the button has no layout: size 32 with icon 20 leaves 6 px on each side.
    glyph->setGeometry((size - iconSize) / 2, (size - iconSize) / 2, iconSize, iconSize);
    return button;
}

void setPlayerButtonIcon(QPushButton* button, const QString& icon) {
    if (auto* glyph = button->findChild<kv::IconView*>(QStringLiteral("icon")))
        glyph->setIcon(icon);
}

QLabel* playerText(int pixels, QWidget* parent, QFont::Weight weight, const QColor& color) {
    auto* label = new QLabel(parent);
    QFont font = label->font();
    font.setPixelSize(pixels);
    font.setWeight(weight);
    label->setFont(font);
    // HexArgb keeps the colour's alpha, which plain name() would drop.
    label->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(color.name(QColor::HexArgb)));
    return label;
}
