/*
 * A checkable button shown as a sliding switch, with its colours, measures and timing gathered in
 * a style struct. The constructor takes the style, and it stays the same for the widget's life.
 */
#pragma once

#include <QAbstractButton>
#include <QVariantAnimation>

#include "toolkit/ui/theme/color_role.h"

namespace kv {

struct SwitchStyle {
    ColorRef thumbOn{ColorRole::primary};
    ColorRef trackOn{ColorRole::primary, 0.5};
    ColorRef thumbOff = ColorRef::fixed(QColor(0xFF9E9E9E), QColor(0xFFBDBDBD));
    ColorRef trackOff = ColorRef::fixed(QColor(0xFFE0E0E0), QColor(0xFF616161));
    ColorRef focusRing{ColorRole::primary, 0.3};
    // Leaves room for the focus ring: the thumb's 22 plus 4 on either side makes 30, within the
    // height of 32.
    QSize size{52, 32};
    int trackHeight = 20;
    int thumbDiameter = 22;
    int durationMs = 150;
};

// An on/off switch; toggled() reports the new position.
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit ToggleSwitch(const SwitchStyle& style = SwitchStyle(), QWidget* parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override { return style_.size; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void checkStateSet() override;
    void nextCheckState() override;

private:
    SwitchStyle style_;
    qreal position_ = 0;  // 0 off .. 1 on
    QVariantAnimation animation_;
};

}  // namespace kv
