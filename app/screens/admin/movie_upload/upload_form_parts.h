#pragma once

// Pieces the movie upload form's sections share: the card each section sits on, headings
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

[[nodiscard]] QLabel* label(const QString& text, kv::TextRole role, QWidget* parent = nullptr);
// "<text> *" with the star in red.
[[nodiscard]] QLabel* requiredLabel(const QString& text, QWidget* parent = nullptr);
// The font of `role` in the current theme, for painted text.
[[nodiscard]] QFont font(kv::TextRole role);
// Gives `label` a fixed colour and weight through its own sheet.
void tint(QLabel* label, const QColor& color, bool bold = false);

}  // namespace upload_parts
