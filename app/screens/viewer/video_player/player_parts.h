#pragma once

// The pieces the player's overlays are built of: its red, round icon buttons and white
// texts on the dark page.

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QPushButton;
class QWidget;

inline const QColor kPlayerRed(0xE5, 0x09, 0x14);

// A round icon button; the focus ring stands in for the TV focus look.
QPushButton* playerIconButton(const QString& icon, int size, int iconSize, QWidget* parent);
void setPlayerButtonIcon(QPushButton* button, const QString& icon);
QLabel* playerText(int pixels, QWidget* parent, QFont::Weight weight = QFont::Normal,
                   const QColor& color = Qt::white);
