#pragma once

#include <QAbstractButton>

#include "toolkit/ui/theme/color_role.h"
#include "toolkit/ui/theme/text_style.h"

namespace kv {

struct ChipStyle {
    ColorRef background{ColorRole::surface};
    ColorRef selectedBackground{ColorRole::primary, 0.2};
    ColorRef border{ColorRole::outline};
    ColorRef selectedBorder{ColorRole::primary};
    ColorRef label{ColorRole::onSurface};
    ColorRef selectedLabel{ColorRole::onSurface};
    ColorRef icon{ColorRole::onSurfaceVariant};
    TextStyle text = TextStyle{kTextFamily, 12, 500, 1.33, 0.2, {}};
    qreal radius = 16;
    int paddingH = 12;
    int paddingV = 8;
    int iconSize = 16;
    int gap = 6;
    bool showCheckmark = true;
};

// A selectable chip: toggled() reports the new selection; it repaints alone.
class FilterChip : public QAbstractButton {
    Q_OBJECT
public:
    explicit FilterChip(const QString& label, const ChipStyle& style = ChipStyle(),
                        QWidget* parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ChipStyle style_;
};

// A chip with a remove button at its end: a click on the button emits removeRequested(),
// a click elsewhere clicked().
class InputChip : public QAbstractButton {
    Q_OBJECT
public:
    explicit InputChip(const QString& label, const ChipStyle& style = ChipStyle(),
                       QWidget* parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QRect removeButtonRect() const;

signals:
    void removeRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    ChipStyle style_;
};

}  // namespace kv
