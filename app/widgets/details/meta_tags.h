#pragma once

// The small pieces of a details header: the outlined quality tag, a row of icon-and-text
// facts, and the genre chips.

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>

class QLabel;

struct DetailsFact {
    QString icon;  // a Material icon name
    QString text;
    std::optional<QColor> iconColor{};  // the text's colour when unset
};

namespace MetaTags {

// Colours for text over a dark backdrop (the wide header) or on the page.
enum class Surface { page, dark };

// An outlined tag with small text ("HD_720P").
[[nodiscard]] QLabel* metaTag(const QString& text, Surface surface, QWidget* parent);
// The facts side by side; `leading` (the tag, when given) first.
[[nodiscard]] QWidget* factsRow(const QList<DetailsFact>& facts, Surface surface, QWidget* parent,
                                QWidget* leading = nullptr);
// One chip per genre, wrapping.
[[nodiscard]] QWidget* genreChips(const QStringList& genres, Surface surface, QWidget* parent);

}  // namespace MetaTags
