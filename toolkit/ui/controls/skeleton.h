#pragma once

#include <QObject>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>
#include <chrono>

#include "toolkit/ui/theme/color_role.h"

namespace kv {

// A shared pulsing opacity for loading placeholders: ping-pongs between two values and runs
// only while someone holds it. Delegates that paint skeleton cells read value() and repaint
// on changed(); widgets use SkeletonBlock.
class SkeletonPulse : public QObject {
    Q_OBJECT
public:
    SkeletonPulse(qreal from = 0.3, qreal to = 0.7,
                  std::chrono::milliseconds oneWay = std::chrono::milliseconds(1500),
                  QObject* parent = nullptr);

    // The process-wide pulse (0.3 to 0.7, 1.5 s each way).
    static SkeletonPulse& shared();

    [[nodiscard]] qreal value() const { return value_; }
    [[nodiscard]] bool isRunning() const {
        return animation_.state() == QAbstractAnimation::Running;
    }
    [[nodiscard]] int holders() const { return holders_; }

    void hold();
    void release();

signals:
    void changed(qreal value);

private:
    QVariantAnimation animation_;
    qreal from_;
    qreal value_;
    int holders_ = 0;
};

// A placeholder block in the divider colour: pulsing with `pulse` while visible, or static
// (full opacity of the colour) without one.
class SkeletonBlock : public QWidget {
    Q_OBJECT
public:
    explicit SkeletonBlock(SkeletonPulse* pulse = &SkeletonPulse::shared(), qreal radius = 8,
                           ColorRef color = ColorRef(ColorRole::divider),
                           QWidget* parent = nullptr);
    ~SkeletonBlock() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QPointer<SkeletonPulse> pulse_;
    qreal radius_;
    ColorRef color_;
    bool holding_ = false;
};

}  // namespace kv
