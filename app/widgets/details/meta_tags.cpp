/*
 * Builds the small label widgets of a details header, with textColor() choosing the ink for the
 * surface they lie on. Each builder returns a new widget owned by the given parent, and colours
 * are resolved at build time. The facts row and the genre chips use a flow layout so that they
 * wrap in a narrow column.
 */
#include "app/widgets/details/meta_tags.h"

#include <QHBoxLayout>
#include <QLabel>

#include "toolkit/ui/controls/flow_layout.h"
#include "toolkit/ui/theme/icons.h"
#include "toolkit/ui/theme/style_sheet.h"
#include "toolkit/ui/theme/theme_manager.h"

namespace MetaTags {

namespace {

// Over a dark backdrop the text is white whatever the theme, since the theme's own text colour may
// itself be dark.
QColor textColor(Surface surface) {
    return surface == Surface::dark ? QColor(Qt::white)
                                    : kv::currentTheme().color(kv::ColorRole::onSurface);
}

QLabel* smallLabel(const QString& text, Surface surface, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    kv::applyTextStyle(label, kv::TextRole::bodyMedium);
    if (surface == Surface::dark) {
        label->setStyleSheet(QStringLiteral("color: white;"));
    } else {
        kv::setTextColorRole(label, kv::ColorRole::onSurface);
    }
    return label;
}

}  // namespace

QLabel* metaTag(const QString& text, Surface surface, QWidget* parent) {
    auto* tag = new QLabel(text, parent);
    tag->setObjectName(QStringLiteral("metaTag"));
    kv::applyTextStyle(tag, kv::TextRole::labelSmall);
    const QColor color = textColor(surface);
    // The border is the text colour at 0.7 opacity, so the outline suits either surface without a
    // colour of its own.
    tag->setStyleSheet(QStringLiteral("QLabel{color:%1;border:1px solid %2;border-radius:4px;"
                                      "padding:2px 6px;}")
                           .arg(kv::cssColor(color), kv::cssColor(kv::withOpacity(color, 0.7))));
    // Fixed in both directions, so a layout with spare room does not stretch the outline away from
    // the text.
    tag->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return tag;
}

QWidget* factsRow(const QList<DetailsFact>& facts, Surface surface, QWidget* parent,
                  QWidget* leading) {
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("factsRow"));
    // The facts wrap as whole pieces when the column is narrower than all of them.
    auto* flow = new kv::FlowLayout(row, 16, 6);
    flow->setContentsMargins(0, 0, 0, 0);
    int lineHeight = 0;
    if (leading) {
        // The row takes ownership of the tag, whatever parent it was built with.
        leading->setParent(row);
        // Polishing applies the style sheet first, so the size hint measured next includes the
        // tag's font, padding and border.
        leading->ensurePolished();
        lineHeight = leading->sizeHint().height();
        flow->addWidget(leading);
    }
    const QColor color = textColor(surface);
    for (const DetailsFact& fact : facts) {
        auto* piece = new QWidget(row);
        // With a tag 22 pixels high, each fact is at least 22 high and its icon and text centre on
        // the same line. Without a tag the minimum is 0 and changes nothing.
        piece->setMinimumHeight(lineHeight);  // centred on the tag's line
        auto* layout = new QHBoxLayout(piece);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(6);
        auto* icon = new QLabel(piece);
        // A fact without its own colour gets the text's. The pixel ratio is passed so that the
        // 16-pixel icon stays sharp on dense screens.
        icon->setPixmap(kv::iconPixmap(fact.icon, fact.iconColor.value_or(color), 16,
                                       row->devicePixelRatioF()));
        layout->addWidget(icon);
        QLabel* text = smallLabel(fact.text, surface, piece);
        text->setObjectName(QStringLiteral("fact"));
        layout->addWidget(text);
        flow->addWidget(piece);
    }
    return row;
}

// An empty list still gives a widget, just one without chips, so callers need no null check.
QWidget* genreChips(const QStringList& genres, Surface surface, QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("genreChips"));
    auto* flow = new kv::FlowLayout(box, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    const kv::Theme& theme = kv::currentTheme();
    // An alpha of 40 out of 255 is about 16% white, which lets the backdrop show through; on the
    // page the primary colour is used at 12%.
    const QColor fill = surface == Surface::dark
                            ? QColor(255, 255, 255, 40)
                            : kv::withOpacity(theme.color(kv::ColorRole::primary), 0.12);
    const QColor ink = textColor(surface);
    for (const QString& genre : genres) {
        auto* chip = new QLabel(genre, box);
        chip->setObjectName(QStringLiteral("genreChip"));
        kv::applyTextStyle(chip, kv::TextRole::labelMedium);
        chip->setStyleSheet(QStringLiteral("QLabel{background:%1;color:%2;border-radius:14px;"
                                           "padding:5px 12px;}")
                                .arg(kv::cssColor(fill), kv::cssColor(ink)));
        flow->addWidget(chip);
    }
    return box;
}

}  // namespace MetaTags
