#pragma once

// Pieces the upload forms share: the card each section sits on, headings
// with the required mark, and the accent colours of the statuses and marks.

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

#include "toolkit/ui/theme/text_style.h"

class QLabel;
class QVBoxLayout;

namespace upload_parts {

inline const QColor kGreen(0x4C, 0xAF, 0x50);
inline const QColor kOrange(0xFF, 0x98, 0x00);
inline const QColor kGrey(0x9E, 0x9E, 0x9E);
inline const QColor kIndigo(0x3F, 0x51, 0xB5);
inline const QColor kRed(0xE5, 0x39, 0x35);

// A rounded card in the theme's card colour with an icon and a heading over its content.
class FormCard : public QWidget {
public:
    FormCard(const QString& icon, const QString& heading, QWidget* parent = nullptr);
    [[nodiscard]] QVBoxLayout* content() const { return content_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* content_;
};

// Paints `widget` as a rounded card of the card colour with a border (the divider colour
// when `border` is invalid); for a paintEvent.
void paintCard(QWidget* widget, const QColor& border = QColor(), qreal borderWidth = 1);

// A rounded box filled with `fill` and drawn around with `border` (none when invalid).
class TintBox : public QWidget {
public:
    explicit TintBox(QColor fill, QColor border = QColor(), qreal borderWidth = 1, int radius = 12,
                     QWidget* parent = nullptr);
    void setColors(QColor fill, QColor border);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor fill_;
    QColor border_;
    qreal width_;
    int radius_;
};

[[nodiscard]] QLabel* label(const QString& text, kv::TextRole role, QWidget* parent = nullptr);
// "<text> *" with the star in red.
[[nodiscard]] QLabel* requiredLabel(const QString& text, QWidget* parent = nullptr);
// The font of `role` in the current theme, for painted text.
[[nodiscard]] QFont font(kv::TextRole role);
// Gives `label` a fixed colour and weight through its own sheet.
void tint(QLabel* label, const QColor& color, bool bold = false);

}  // namespace upload_parts
