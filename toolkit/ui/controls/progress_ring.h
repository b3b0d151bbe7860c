#pragma once

#include <QVariantAnimation>
#include <QWidget>
#include <optional>

#include "toolkit/ui/theme/color_role.h"

namespace kv {

struct ProgressRingStyle {
    ColorRef color{ColorRole::primary};
    ColorRef track{ColorRole::primary, 0.2};
    int diameter = 24;
    qreal strokeWidth = 3;
};

// A circular progress indicator: spinning while no value is set, else a share of the circle.
// It animates only while visible.
class ProgressRing : public QWidget {
    Q_OBJECT
public:
    explicit ProgressRing(const ProgressRingStyle& style = ProgressRingStyle(),
                          QWidget* parent = nullptr);

    // 0..1, or nullopt for the spinning form.
    void setValue(std::optional<qreal> value);
    void setColor(const ColorRef& color);
    [[nodiscard]] QSize sizeHint() const override { return {style_.diameter, style_.diameter}; }
    [[nodiscard]] bool isSpinning() const {
        return animation_.state() == QAbstractAnimation::Running;
    }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    ProgressRingStyle style_;
    std::optional<qreal> value_;
    qreal phase_ = 0;
    QVariantAnimation animation_;
};

}  // namespace kv
