/*
 * Lays out, measures and paints a short wrapped text. The line breaking in shownLines() serves
 * both heightForWidth() and painting, so at the same width the height asked for matches the lines
 * drawn. Font and spacing are worked out from the theme and the options on each use, with nothing
 * cached that a theme change could leave stale.
 */
#include "app/widgets/auth/elided_text_label.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include "toolkit/ui/theme/theme_manager.h"

ElidedTextLabel::ElidedTextLabel(const QString& text, Options options, QWidget* parent)
    : QWidget(parent), text_(text), options_(std::move(options)) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // A new theme can change the font as well as the colour, so the size hints are asked for again
    // before the repaint.
    connect(&kv::ThemeManager::instance(), &kv::ThemeManager::themeChanged, this, [this] {
        updateGeometry();
        update();
    });
}

void ElidedTextLabel::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    updateGeometry();
    update();
}

// A colour does not affect the size, so a repaint is enough here, unlike in setText().
void ElidedTextLabel::setColor(const kv::ColorRef& color) {
    options_.color = color;
    update();
}

kv::TextStyle ElidedTextLabel::style() const {
    kv::TextStyle s = kv::currentTheme().textStyle(options_.role);
    if (options_.weight > 0) s = s.withWeight(options_.weight);
    if (options_.size > 0) s = s.withSize(options_.size);
    if (options_.lineHeight > 0) s.height = options_.lineHeight;
    return s;
}

int ElidedTextLabel::lineSpacing() const {
    const kv::TextStyle s = style();
    // The font's own height is the floor, so a small multiple cannot clip the glyphs: size 14 at
    // 1.5 gives 21, while at 1.0 a font 17 high still gets 17.
    return std::max(qRound(s.size * s.height), QFontMetrics(s.font()).height());
}

QStringList ElidedTextLabel::shownLines(int width) const {
    QStringList lines;
    if (text_.isEmpty() || width <= 0) return lines;
    const QFont font = style().font();
    QTextLayout layout(text_, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QList<QPair<int, int>> ranges;
    // The whole text is broken into lines, even past maxLines, because the surplus is what shows
    // below that the last line has to be cut.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        ranges.append({line.textStart(), line.textLength()});
    }
    layout.endLayout();
    const int count = std::min<int>(ranges.size(), std::max(1, options_.maxLines));
    const QFontMetricsF metrics(font);
    for (int i = 0; i < count; ++i) {
        QString line = text_.mid(ranges[i].first, ranges[i].second);
        if (i == count - 1 && count < ranges.size()) {
            // The rest of the text runs into this last line and is cut there.
            line =
                metrics.elidedText(text_.mid(ranges[i].first).simplified(), Qt::ElideRight, width);
        }
        lines.append(line.trimmed());
    }
    return lines;
}

int ElidedTextLabel::heightForWidth(int width) const {
    // An empty text still takes the height of one line, so the layout does not jump when text
    // arrives.
    return std::max<qsizetype>(1, shownLines(width).size()) * lineSpacing();
}

QSize ElidedTextLabel::sizeHint() const {
    const QFontMetrics metrics(style().font());
    // The 2 spare pixels absorb rounding, so that the text does not wrap at its own natural width.
    const int natural = metrics.horizontalAdvance(text_) + 2;
    // A text 600 wide asks for 420 and for the height of the lines it wraps to there.
    const int width = std::min(natural, 420);
    return {width, heightForWidth(width)};
}

QSize ElidedTextLabel::minimumSizeHint() const {
    return {40, lineSpacing()};
}

void ElidedTextLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const kv::TextStyle s = style();
    painter.setFont(s.font());
    painter.setPen(options_.color.resolve());
    const int spacing = lineSpacing();
    int y = 0;
    for (const QString& line : shownLines(width())) {
        painter.drawText(QRect(0, y, width(), spacing),
                         int(options_.alignment | Qt::AlignVCenter) | Qt::TextSingleLine, line);
        y += spacing;
    }
}
