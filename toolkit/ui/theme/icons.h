#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QRectF>
#include <QString>

class QPainter;

namespace kv {

// Icons come from the Material Icons font, named by their ligature ("search", "close",
// "visibility_off"); the font's shaping turns the name into the glyph.
inline const QString kIconFamily = QStringLiteral("Material Icons");

[[nodiscard]] QFont iconFont(int pixelSize);

// Draws icon `name` centred in `rect` at the rect's smaller side.
void paintIcon(QPainter& painter, const QRectF& rect, const QString& name, const QColor& color);

[[nodiscard]] QPixmap iconPixmap(const QString& name, const QColor& color, int size,
                                 qreal devicePixelRatio = 1.0);
[[nodiscard]] QIcon makeIcon(const QString& name, const QColor& color, int size = 24);

}  // namespace kv
